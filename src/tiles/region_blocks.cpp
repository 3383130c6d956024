#include "tiles/region_blocks.h"

#include "image/level_read.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using OrvelleCore::CachedTile;
using OrvelleCore::CacheKey;

namespace {

// One axis of a level, as the decode of a rectangle sees it: the decoded
// pixels [first, end) that cover source [start, start + length) clipped to
// the image, and the level's own size.
struct LevelAxis {
  std::int64_t step = 1;       // source pixels a decoded pixel
  std::int64_t extent = 0;     // the image's source pixels along the axis
  std::int64_t levelSize = 0;  // decoded pixels of the whole level
  std::int64_t first = 0;      // the region's first decoded pixel
  std::int64_t end = 0;        // one past its last
};

LevelAxis levelAxis(std::int64_t start, std::int64_t length, std::int64_t extent, int k) {
  LevelAxis axis;
  axis.step = std::int64_t{1} << std::min(k, 62);
  axis.extent = extent;
  axis.levelSize = (extent + axis.step - 1) / axis.step;
  const std::int64_t lo = std::clamp<std::int64_t>(start, 0, extent);
  const std::int64_t hi = std::clamp<std::int64_t>(start + std::max<std::int64_t>(length, 0), 0, extent);
  if (hi <= lo) return axis;
  axis.first = lo / axis.step;
  axis.end = (hi + axis.step - 1) / axis.step;
  return axis;
}

// Block b's decoded pixels [start, end) and its source rectangle along one axis.
struct BlockSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int32_t sourceStart = 0;
  std::int32_t sourceLength = 0;
};

BlockSpan blockSpan(const LevelAxis& axis, std::int64_t side, std::int64_t b) {
  BlockSpan span;
  span.start = b * side;
  span.end = std::min(span.start + side, axis.levelSize);
  // start < levelSize, so start x step lies inside the image; the last block
  // of a level ends at the image's edge.
  const std::int64_t sourceStart = span.start * axis.step;
  const std::int64_t sourceEnd = span.end == axis.levelSize ? axis.extent : span.end * axis.step;
  span.sourceStart = static_cast<std::int32_t>(sourceStart);
  span.sourceLength = static_cast<std::int32_t>(sourceEnd - sourceStart);
  return span;
}

int levelExponent(double mag) {
  int e = 0;
  std::frexp(powerOfTwoAtOrBelow(mag), &e);
  return 1 - e;  // the power of two is 2^(e - 1) = 2^-k
}

}  // namespace

std::vector<CacheKey> regionBlocks(const CacheKey& region, const BlockGrid& grid) {
  std::vector<CacheKey> keys;
  if (!grid.cutsRegions()) return keys;
  const int k = levelExponent(region.mag);
  const double m = powerOfTwoAtOrBelow(region.mag);
  const LevelAxis x = levelAxis(region.x, region.width, grid.imageWidth, k);
  const LevelAxis y = levelAxis(region.y, region.height, grid.imageHeight, k);
  if (x.end <= x.first || y.end <= y.first) return keys;
  const std::int64_t side = grid.side;
  for (std::int64_t by = y.first / side; by <= (y.end - 1) / side; ++by) {
    const BlockSpan rows = blockSpan(y, side, by);
    for (std::int64_t bx = x.first / side; bx <= (x.end - 1) / side; ++bx) {
      const BlockSpan cols = blockSpan(x, side, bx);
      keys.push_back(CacheKey{m, cols.sourceStart, rows.sourceStart, cols.sourceLength, rows.sourceLength});
    }
  }
  return keys;
}

std::shared_ptr<const CachedTile> assembleRegion(const CacheKey& region, const BlockGrid& grid,
                                                 const std::vector<std::shared_ptr<const CachedTile>>& blocks) {
  if (!grid.cutsRegions()) return {};
  const int k = levelExponent(region.mag);
  const LevelAxis x = levelAxis(region.x, region.width, grid.imageWidth, k);
  const LevelAxis y = levelAxis(region.y, region.height, grid.imageHeight, k);
  if (x.end <= x.first || y.end <= y.first) return {};
  const std::int64_t side = grid.side;
  const std::int64_t bx0 = x.first / side, bx1 = (x.end - 1) / side;
  const std::int64_t by0 = y.first / side, by1 = (y.end - 1) / side;
  if (static_cast<std::uint64_t>((bx1 - bx0 + 1) * (by1 - by0 + 1)) != blocks.size()) return {};

  auto tile = std::make_shared<CachedTile>();
  tile->width = static_cast<std::int32_t>(x.end - x.first);
  tile->height = static_cast<std::int32_t>(y.end - y.first);
  const std::size_t rowBytes = static_cast<std::size_t>(tile->width) * 4;
  tile->pixels.resize(rowBytes * static_cast<std::size_t>(tile->height));

  std::size_t at = 0;
  for (std::int64_t by = by0; by <= by1; ++by) {
    const BlockSpan rows = blockSpan(y, side, by);
    for (std::int64_t bx = bx0; bx <= bx1; ++bx, ++at) {
      const BlockSpan cols = blockSpan(x, side, bx);
      const CachedTile* block = blocks[at].get();
      if (block == nullptr || block->width != cols.end - cols.start || block->height != rows.end - rows.start ||
          !OrvelleCore::isUsable(*block))
        return {};
      // The part of the block inside the region, in block and region pixels.
      const std::int64_t c0 = std::max(cols.start, x.first), c1 = std::min(cols.end, x.end);
      const std::int64_t r0 = std::max(rows.start, y.first), r1 = std::min(rows.end, y.end);
      const std::size_t copyBytes = static_cast<std::size_t>(c1 - c0) * 4;
      const std::size_t blockRowBytes = static_cast<std::size_t>(block->width) * 4;
      for (std::int64_t r = r0; r < r1; ++r) {
        const std::uint8_t* from = block->pixels.data() + static_cast<std::size_t>(r - rows.start) * blockRowBytes +
                                   static_cast<std::size_t>(c0 - cols.start) * 4;
        std::uint8_t* to = tile->pixels.data() + static_cast<std::size_t>(r - y.first) * rowBytes +
                           static_cast<std::size_t>(c0 - x.first) * 4;
        std::memcpy(to, from, copyBytes);
      }
    }
  }
  return tile;
}
