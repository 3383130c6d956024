// Region blocks: a region of a level copied together from fixed blocks of
// that level, so that a pan decodes only what it has not decoded before.
//
// A level at magnification 2^-k is cut into squares of `side` decoded pixels
// from its own top-left corner (blocks at the right and bottom edges end at
// the image's edge). A block may be held only in part: a region decodes of
// each block the part it needs, and a later region that needs more of a
// block decodes only the bands around the part held, growing it toward the
// whole block. Every part is asked of the decoder as an ordinary key: the
// level's magnification and the part's full-resolution rectangle. Since a
// decoded pixel depends only on its level and position, a region copied
// together from parts holds exactly the pixels of its own decode.
//
// Pure computations; thread safety: none needed.
#pragma once

#include "tiles/cache_key.h"
#include "tiles/cached_tile.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The grid of one image: its full-resolution size and the blocks' side.
struct BlockGrid {
  std::int32_t side = 0;         // decoded pixels a block side; 0 = regions decode whole
  std::int32_t imageWidth = 0;   // full-resolution columns
  std::int32_t imageHeight = 0;  // full-resolution rows

  bool cutsRegions() const { return side > 0 && imageWidth > 0 && imageHeight > 0; }
};

// A rectangle of decoded pixels of one level: columns [x0, x1), rows [y0, y1).
struct LevelRect {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x1 <= x0 || y1 <= y0; }
  std::int64_t area() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
  bool contains(const LevelRect& r) const { return r.x0 >= x0 && r.y0 >= y0 && r.x1 <= x1 && r.y1 <= y1; }
  friend bool operator==(const LevelRect& a, const LevelRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
  }
};

// One block a region meets and the part of it the region needs.
struct BlockNeed {
  OrvelleCore::CacheKey block;  // the whole block: its identity
  LevelRect needed;             // the block's pixels inside the region
};

// The level pixels a key decodes to (its rectangle widened to whole decoded
// pixels and clipped to the image, at the power of two its magnification is
// decoded at); empty when it misses the image.
LevelRect levelRectOf(const OrvelleCore::CacheKey& key, const BlockGrid& grid);
// The key that decodes exactly `rect` of the level of `mag`.
OrvelleCore::CacheKey keyOfLevelRect(const LevelRect& rect, double mag, const BlockGrid& grid);

// The blocks a region key meets, row by row, top to bottom and left to
// right; empty when the region misses the image or the grid cuts nothing.
std::vector<BlockNeed> regionBlocks(const OrvelleCore::CacheKey& region, const BlockGrid& grid);

// What a part `held` of `block` grows to so that it also holds `wanted`:
// on every side where it must grow, to the block's edge. A pan that goes on
// in the same direction then finds the block whole, and the decoder, which
// decodes in tiles of its own, decodes no tile of the block twice.
LevelRect grownPart(const LevelRect& held, const LevelRect& wanted, const LevelRect& block);
// The bands of `grown` that `held` lacks: above and below it across the
// whole width, and beside it along its rows.
std::vector<LevelRect> bandsAround(const LevelRect& held, const LevelRect& grown);

// `target` copied together from `parts` (decoded pixels with the level
// rectangle each holds; parts do not overlap). Null when a part is missing
// or not of its rectangle's size, or when the parts leave a pixel of the
// target uncovered. Throws std::bad_alloc.
using PlacedPart = std::pair<LevelRect, std::shared_ptr<const OrvelleCore::CachedTile>>;
std::shared_ptr<const OrvelleCore::CachedTile> pasteParts(const LevelRect& target,
                                                          const std::vector<PlacedPart>& parts);
// The pixels of `part` copied out of `source`, which holds `at`. Null when
// the part is empty or not inside `at`, or when `source` is not of its
// rectangle's size. Throws std::bad_alloc.
std::shared_ptr<const OrvelleCore::CachedTile> cutPart(const OrvelleCore::CachedTile& source, const LevelRect& at,
                                                       const LevelRect& part);
