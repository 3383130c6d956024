// OrvelleCore::CachedTile: one decoded region, as the decoder gave it.
//
// Thread safety: immutable once built; shared between threads only through
// std::shared_ptr<const CachedTile>.
#pragma once

#include "tiles/default_init_allocator.h"

#include <cstdint>
#include <vector>

namespace OrvelleCore {

// A tile's bytes: made to its size and then filled whole, by the decoder or by copies.
using TilePixels = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

struct CachedTile {
  TilePixels pixels;                 // RGBA, 4 bytes a pixel, rows top down, no padding; the decoder's byte count
  std::int32_t width = 0;            // decoded width in pixels (as the decoder reported it)
  std::int32_t height = 0;           // decoded height in pixels
};

// True when the tile holds width x height pixels: what composition needs.
inline bool isUsable(const CachedTile& tile) {
  // Both factors are below 2^31, so the product cannot overflow 64 bits.
  return tile.width > 0 && tile.height > 0 &&
         tile.pixels.size() >= static_cast<std::uint64_t>(tile.width) * static_cast<std::uint64_t>(tile.height) * 4;
}

}  // namespace OrvelleCore
