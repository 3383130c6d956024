#include "tiles/region_tile_decoder.h"

#include "image/mrsid_image.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

// ceil(sourceSize x mag) as an int32 of at least 1. Out-of-range and NaN
// products are bounded here: converting them unchecked would be undefined.
std::int32_t scaledSize(std::int32_t sourceSize, double mag) {
  const double size = std::ceil(static_cast<double>(sourceSize) * mag);
  if (!(size >= 1.0)) return 1;
  if (size >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(size);
}

}  // namespace

std::unique_ptr<std::uint8_t[]> decodeRegionTile(MrSIDImage& image, const OrvelleCore::CacheKey& key,
                                                 std::uint64_t& byteCount, std::int32_t& width, std::int32_t& height) {
  const std::int32_t outWidth = scaledSize(key.width, key.mag);
  const std::int32_t outHeight = scaledSize(key.height, key.mag);
  std::int32_t decodedWidth = 0;
  std::int32_t decodedHeight = 0;
  std::unique_ptr<std::uint8_t[]> pixels;
  {
    // Serialises this worker against every other reader of the image.
    std::lock_guard<std::mutex> lock(image.m_mutex);
    pixels.reset(image.readRegion(key.x, key.y, key.width, key.height, outWidth, outHeight, &byteCount,
                                  &decodedWidth, &decodedHeight, nullptr, nullptr, key.mag));
  }
  if (pixels) {
    width = decodedWidth;
    height = decodedHeight;
  }
  return pixels;
}

TileDecodeFn regionTileDecoder(MrSIDImage& image) {
  MrSIDImage* const source = &image;
  return [source](const OrvelleCore::CacheKey& key, std::uint64_t& byteCount, std::int32_t& width,
                  std::int32_t& height) { return decodeRegionTile(*source, key, byteCount, width, height); };
}
