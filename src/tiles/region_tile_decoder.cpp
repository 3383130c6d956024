#include "tiles/region_tile_decoder.h"

#include "image/level_read.h"
#include "image/mrsid_image.h"

#include <mutex>
#include <stdexcept>
#include <utility>

std::unique_ptr<std::uint8_t[]> decodeRegionTile(MrSIDImage& image, const OrvelleCore::CacheKey& key,
                                                 std::uint64_t& byteCount, std::int32_t& width, std::int32_t& height) {
  LevelPixels decoded;
  {
    // Serialises this worker against every other reader of the image.
    std::lock_guard<std::mutex> lock(image.m_mutex);
    if (!image.isOpen()) throw std::runtime_error("MrSID image not open");
    decoded = readRegionAtLevel(image, key.x, key.y, key.width, key.height, key.mag);
  }
  if (decoded.rgba) {
    width = decoded.width;
    height = decoded.height;
    byteCount = static_cast<std::uint64_t>(decoded.width) * static_cast<std::uint64_t>(decoded.height) * 4;
  }
  return std::move(decoded.rgba);
}

TileDecodeFn regionTileDecoder(MrSIDImage& image) {
  MrSIDImage* const source = &image;
  return [source](const OrvelleCore::CacheKey& key, std::uint64_t& byteCount, std::int32_t& width,
                  std::int32_t& height) { return decodeRegionTile(*source, key, byteCount, width, height); };
}
