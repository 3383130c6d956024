// The geometry of an image's pyramid: level sizes and the tile grid of each
// level, with tiles numbered level by level, row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sidformat {

// Levels of a width x height image: level k is ceil(W / 2^k) x ceil(H / 2^k),
// down to the first level whose longer side is at most kCoarsestMaxSide.
int levelCountFor(std::int32_t width, std::int32_t height);

// A pixel rectangle.
struct PixelRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // upper-left corner and size
};

// Immutable after construction; safe to share between threads.
class PyramidLayout {
 public:
  struct Level {
    std::int32_t width;        // pixels across
    std::int32_t height;       // pixels down
    std::int32_t tilesAcross;  // tile columns
    std::int32_t tilesDown;    // tile rows
    std::uint64_t firstTile;   // number of this level's upper-left tile
  };

  PyramidLayout(std::int32_t width, std::int32_t height, std::uint32_t tileSize);

  int levelCount() const { return static_cast<int>(m_levels.size()); }
  const Level& level(int k) const { return m_levels[static_cast<size_t>(k)]; }
  std::uint32_t tileSize() const { return m_tileSize; }
  std::uint64_t tileCount() const { return m_tileCount; }
  std::uint64_t tileNumber(int k, std::int32_t tx, std::int32_t ty) const;
  // The pixels of level k that tile (tx, ty) covers; edge tiles are smaller.
  PixelRect tileRect(int k, std::int32_t tx, std::int32_t ty) const;

 private:
  std::uint32_t m_tileSize;     // tile side in pixels
  std::vector<Level> m_levels;  // finest first
  std::uint64_t m_tileCount;    // tiles of all levels
};

}  // namespace sidformat
