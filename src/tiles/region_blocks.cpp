/*
 * Converts between keys, which name full-resolution rectangles, and rectangles of decoded level
 * pixels, and moves pixels between tiles placed by such rectangles. regionBlocks splits a region
 * into blocks and the part needed of each. Where a block is held in part, grownPart picks the
 * larger part and bandsAround lists what is still to be decoded, which keyOfLevelRect can turn
 * into keys. pasteParts joins decoded pieces and cutPart takes a piece out. All rectangles used
 * together must belong to the same level, since they carry no magnification themselves.
 */
#include "tiles/region_blocks.h"

#include "image/level_read.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using OrvelleCore::CachedTile;
using OrvelleCore::CacheKey;

namespace {

// frexp returns a power of two as 0.5 times 2^e: for 0.25, e is -1 and k becomes 2, a step of 4
// source pixels per decoded pixel.
int levelExponent(double mag) {
  int e = 0;
  std::frexp(powerOfTwoAtOrBelow(mag), &e);
  return 1 - e;  // the power of two is 2^(e - 1) = 2^-k
}

// 2^62 is the largest power of two a signed 64-bit integer holds, so the shift stops there.
std::int64_t stepOf(int k) { return std::int64_t{1} << std::min(k, 62); }

// Decoded pixels [first, end) covering source [start, start + length)
// clipped to `extent`, as the decode of a rectangle takes them.
std::pair<std::int64_t, std::int64_t> levelSpan(std::int64_t start, std::int64_t length, std::int64_t extent,
                                                std::int64_t step) {
  // Both ends are clipped before dividing, then the start rounds down and the end up. Source [10,
  // 30) at step 8 gives level pixels [1, 4), which cover source 8 to 32.
  const std::int64_t lo = std::clamp<std::int64_t>(start, 0, extent);
  const std::int64_t hi = std::clamp<std::int64_t>(start + std::max<std::int64_t>(length, 0), 0, extent);
  if (hi <= lo) return {0, 0};
  return {lo / step, (hi + step - 1) / step};
}

// Source pixels [start, start + length) of level pixels [first, end); the
// level's last pixel ends at the image's edge.
std::pair<std::int32_t, std::int32_t> sourceSpan(std::int64_t first, std::int64_t end, std::int64_t extent,
                                                 std::int64_t step) {
  // Rounded up, so a partial last pixel counts. An extent of 100 at step 8 has 13 level pixels;
  // [12, 13) starts at source 96 and is 4 long, not 8, and levelSpan turns that back into [12,
  // 13).
  const std::int64_t levelSize = (extent + step - 1) / step;
  // first < levelSize, so first x step lies inside the image.
  const std::int64_t start = first * step;
  const std::int64_t stop = end >= levelSize ? extent : end * step;
  return {static_cast<std::int32_t>(start), static_cast<std::int32_t>(stop - start)};
}

}  // namespace

LevelRect levelRectOf(const CacheKey& key, const BlockGrid& grid) {
  if (!grid.cutsRegions()) return {};
  const std::int64_t step = stepOf(levelExponent(key.mag));
  const auto x = levelSpan(key.x, key.width, grid.imageWidth, step);
  const auto y = levelSpan(key.y, key.height, grid.imageHeight, step);
  // An axis that misses the image comes back as 0, 0, which makes the whole rectangle empty.
  return {x.first, y.first, x.second, y.second};
}

CacheKey keyOfLevelRect(const LevelRect& rect, double mag, const BlockGrid& grid) {
  const std::int64_t step = stepOf(levelExponent(mag));
  const auto x = sourceSpan(rect.x0, rect.x1, grid.imageWidth, step);
  const auto y = sourceSpan(rect.y0, rect.y1, grid.imageHeight, step);
  // The key carries the rounded magnification rather than `mag`, so regions whose magnifications
  // round to the same power of two name a block identically.
  return CacheKey{powerOfTwoAtOrBelow(mag), x.first, y.first, x.second, y.second};
}

std::vector<BlockNeed> regionBlocks(const CacheKey& region, const BlockGrid& grid) {
  std::vector<BlockNeed> needs;
  const LevelRect r = levelRectOf(region, grid);
  if (r.empty()) return needs;
  const std::int64_t step = stepOf(levelExponent(region.mag));
  const std::int64_t levelW = (grid.imageWidth + step - 1) / step, levelH = (grid.imageHeight + step - 1) / step;
  const std::int64_t side = grid.side;
  // The end is exclusive, hence the minus one: with side 256, rows [200, 512) meet blocks 0 and 1,
  // and 512 itself would wrongly bring in block 2.
  for (std::int64_t by = r.y0 / side; by <= (r.y1 - 1) / side; ++by) {
    for (std::int64_t bx = r.x0 / side; bx <= (r.x1 - 1) / side; ++bx) {
      const LevelRect block{bx * side, by * side, std::min((bx + 1) * side, levelW), std::min((by + 1) * side, levelH)};
      const LevelRect needed{std::max(block.x0, r.x0), std::max(block.y0, r.y0), std::min(block.x1, r.x1),
                             std::min(block.y1, r.y1)};
      // The key is made from the whole block, not from `needed`, so every region that meets the
      // block finds it under one identity.
      needs.push_back(BlockNeed{keyOfLevelRect(block, region.mag, grid), needed});
    }
  }
  return needs;
}

// Expects `held` and `wanted` inside `block`. With block columns [0, 256), held [64, 128) and
// wanted [100, 160), the left edge stays at 64 and the right goes to 256, not 160.
LevelRect grownPart(const LevelRect& held, const LevelRect& wanted, const LevelRect& block) {
  return {wanted.x0 < held.x0 ? block.x0 : held.x0, wanted.y0 < held.y0 ? block.y0 : held.y0,
          wanted.x1 > held.x1 ? block.x1 : held.x1, wanted.y1 > held.y1 ? block.y1 : held.y1};
}

std::vector<LevelRect> bandsAround(const LevelRect& held, const LevelRect& grown) {
  std::vector<LevelRect> bands;
  // Expects `held` inside `grown`. The side bands span only the held rows because the upper and
  // lower ones already take the corners; overlapping bands would upset the pixel count in
  // pasteParts. A side that did not grow gives an empty band, which is left out.
  const LevelRect candidates[] = {
      {grown.x0, grown.y0, grown.x1, held.y0},  // above
      {grown.x0, held.y1, grown.x1, grown.y1},  // below
      {grown.x0, held.y0, held.x0, held.y1},    // left
      {held.x1, held.y0, grown.x1, held.y1},    // right
  };
  for (const LevelRect& band : candidates)
    if (!band.empty()) bands.push_back(band);
  return bands;
}

std::shared_ptr<const CachedTile> pasteParts(const LevelRect& target, const std::vector<PlacedPart>& parts) {
  if (target.empty()) return {};
  auto tile = std::make_shared<CachedTile>();
  tile->width = static_cast<std::int32_t>(target.x1 - target.x0);
  tile->height = static_cast<std::int32_t>(target.y1 - target.y0);
  const std::size_t rowBytes = static_cast<std::size_t>(tile->width) * 4;
  tile->pixels.resize(rowBytes * static_cast<std::size_t>(tile->height));

  std::int64_t covered = 0;
  for (const PlacedPart& part : parts) {
    const LevelRect& at = part.first;
    const CachedTile* from = part.second.get();
    // One unusable part refuses the whole paste, even a part lying outside the target, as this
    // test comes before the intersection.
    if (from == nullptr || at.empty() || from->width != at.x1 - at.x0 || from->height != at.y1 - at.y0 ||
        !OrvelleCore::isUsable(*from))
      return {};
    const LevelRect inside{std::max(at.x0, target.x0), std::max(at.y0, target.y0), std::min(at.x1, target.x1),
                           std::min(at.y1, target.y1)};
    if (inside.empty()) continue;
    covered += (inside.x1 - inside.x0) * (inside.y1 - inside.y0);
    const std::size_t copyBytes = static_cast<std::size_t>(inside.x1 - inside.x0) * 4;
    const std::size_t fromRowBytes = static_cast<std::size_t>(from->width) * 4;
    for (std::int64_t r = inside.y0; r < inside.y1; ++r) {
      // Rectangles are in level coordinates, so each offset is taken from its own tile's corner:
      // level column 300 in a part starting at 256 is its pixel 44, 176 bytes into the row.
      const std::uint8_t* source = from->pixels.data() + static_cast<std::size_t>(r - at.y0) * fromRowBytes +
                                   static_cast<std::size_t>(inside.x0 - at.x0) * 4;
      std::uint8_t* destination = tile->pixels.data() + static_cast<std::size_t>(r - target.y0) * rowBytes +
                                  static_cast<std::size_t>(inside.x0 - target.x0) * 4;
      std::memcpy(destination, source, copyBytes);
    }
  }
  // The parts do not overlap, so a pixel left out shows as a shortfall.
  if (covered != static_cast<std::int64_t>(tile->width) * tile->height) return {};
  return tile;
}

std::shared_ptr<const CachedTile> cutPart(const CachedTile& source, const LevelRect& at, const LevelRect& part) {
  // Containment keeps the offsets below from going negative before they are cast to unsigned, and
  // the size test makes `at` a true description of the buffer.
  if (part.empty() || !at.contains(part) || source.width != at.x1 - at.x0 || source.height != at.y1 - at.y0 ||
      !OrvelleCore::isUsable(source))
    return {};
  auto tile = std::make_shared<CachedTile>();
  tile->width = static_cast<std::int32_t>(part.x1 - part.x0);
  tile->height = static_cast<std::int32_t>(part.y1 - part.y0);
  const std::size_t rowBytes = static_cast<std::size_t>(tile->width) * 4;
  const std::size_t sourceRowBytes = static_cast<std::size_t>(source.width) * 4;
  tile->pixels.resize(rowBytes * static_cast<std::size_t>(tile->height));
  // Source rows advance by the source's own width while only the part's width is copied from each.
  for (std::int64_t r = part.y0; r < part.y1; ++r)
    std::memcpy(tile->pixels.data() + static_cast<std::size_t>(r - part.y0) * rowBytes,
                source.pixels.data() + static_cast<std::size_t>(r - at.y0) * sourceRowBytes +
                    static_cast<std::size_t>(part.x0 - at.x0) * 4,
                rowBytes);
  return tile;
}
