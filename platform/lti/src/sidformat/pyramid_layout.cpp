/*
 * Works out the level sizes and numbers the tiles of the whole pyramid in one sequence, from which
 * tile numbers and rectangles are then derived.
 */
#include "sidformat/pyramid_layout.h"

#include "sidformat/image_limits.h"

#include <algorithm>

namespace sidformat {

namespace {

// Widened to 64 bits so that adding the rounding term cannot overflow.
std::int32_t ceilShift(std::int32_t size, int k) {
  return static_cast<std::int32_t>((std::int64_t{size} + (std::int64_t{1} << k) - 1) >> k);
}

}  // namespace

// A side of 400000 is still 391 at k = 10 and 196 at k = 11, which gives 12 levels.
int levelCountFor(std::int32_t width, std::int32_t height) {
  int k = 0;
  while (std::max(ceilShift(width, k), ceilShift(height, k)) > kCoarsestMaxSide) ++k;
  return k + 1;
}

PyramidLayout::PyramidLayout(std::int32_t width, std::int32_t height, std::uint32_t tileSize)
    : m_tileSize(tileSize), m_tileCount(0) {
  const int levels = levelCountFor(width, height);
  const auto side = static_cast<std::int64_t>(tileSize);
  for (int k = 0; k < levels; ++k) {
    Level level{};
    level.width = ceilShift(width, k);
    level.height = ceilShift(height, k);
    level.tilesAcross = static_cast<std::int32_t>((level.width + side - 1) / side);
    level.tilesDown = static_cast<std::int32_t>((level.height + side - 1) / side);
    // Taken before this level's tiles are added, so numbering continues where the finer level
    // ended.
    level.firstTile = m_tileCount;
    m_tileCount += static_cast<std::uint64_t>(level.tilesAcross) * static_cast<std::uint64_t>(level.tilesDown);
    m_levels.push_back(level);
  }
}

std::uint64_t PyramidLayout::tileNumber(int k, std::int32_t tx, std::int32_t ty) const {
  const Level& l = level(k);
  return l.firstTile + static_cast<std::uint64_t>(ty) * static_cast<std::uint64_t>(l.tilesAcross) +
         static_cast<std::uint64_t>(tx);
}

// The tile must lie in the level's grid, or the size can turn negative. With a width of 600 and
// side 256, column 2 starts at 512 and is 88 wide.
PixelRect PyramidLayout::tileRect(int k, std::int32_t tx, std::int32_t ty) const {
  const Level& l = level(k);
  const auto side = static_cast<std::int32_t>(m_tileSize);
  PixelRect r;
  r.x = tx * side;
  r.y = ty * side;
  r.width = std::min(side, l.width - r.x);
  r.height = std::min(side, l.height - r.y);
  return r;
}

}  // namespace sidformat
