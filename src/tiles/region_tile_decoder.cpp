/*
 * Reads the region a cache key names out of an image and hands back its RGBA pixels, by one of two
 * paths. The first enters one shared image under that image's mutex and returns a new buffer. The
 * second leases a reader for the length of the call and writes straight into the caller's rows.
 * The factories at the end wrap each path in a callback holding only a pointer to its source.
 */
#include "tiles/region_tile_decoder.h"

#include "image/level_read.h"
#include "image/mrsid_image.h"
#include "tiles/image_readers.h"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

// Decodes `key` from `image`, whose reader the caller alone enters.
std::unique_ptr<std::uint8_t[]> decodeFrom(MrSIDImage& image, const OrvelleCore::CacheKey& key,
                                           std::uint64_t& byteCount, std::int32_t& width, std::int32_t& height) {
  // Reached with the image's mutex held, so the check and the read below fall under one lock.
  if (!image.isOpen()) throw std::runtime_error("MrSID image not open");
  LevelPixels decoded = readRegionAtLevel(image, key.x, key.y, key.width, key.height, key.mag);
  if (decoded.rgba) {
    width = decoded.width;
    height = decoded.height;
    // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, more than a signed 32-bit
    // product holds.
    byteCount = static_cast<std::uint64_t>(decoded.width) * static_cast<std::uint64_t>(decoded.height) * 4;
  }
  // A member is not moved implicitly on return, and a unique_ptr cannot be copied.
  return std::move(decoded.rgba);
}

}  // namespace

std::unique_ptr<std::uint8_t[]> decodeRegionTile(MrSIDImage& image, const OrvelleCore::CacheKey& key,
                                                 std::uint64_t& byteCount, std::int32_t& width, std::int32_t& height) {
  // Serialises this worker against every other reader of the image.
  std::lock_guard<std::mutex> lock(image.m_mutex);
  return decodeFrom(image, key, byteCount, width, height);
}

bool decodeRegionTileInto(ImageReaders& readers, const OrvelleCore::CacheKey& key, const RgbaRows& into) {
  try {
    const ImageReaders::Lease lease = readers.acquire();
    // A fault shut the file's readers: none of them is entered again.
    if (!lease || !lease.image().isOpen()) return false;
    return readRegionAtLevelInto(lease.image(), key.x, key.y, key.width, key.height, key.mag, into);
  } catch (...) {
    return false;  // no memory for another reader
  }
}

TileDecodeFn regionTileDecoder(MrSIDImage& image) {
  MrSIDImage* const source = &image;
  return [source](const OrvelleCore::CacheKey& key, std::uint64_t& byteCount, std::int32_t& width,
                  std::int32_t& height) { return decodeRegionTile(*source, key, byteCount, width, height); };
}

TileDecodeIntoFn regionTileDecoderInto(ImageReaders& readers) {
  ImageReaders* const source = &readers;
  return [source](const OrvelleCore::CacheKey& key, const RgbaRows& into) {
    return decodeRegionTileInto(*source, key, into);
  };
}
