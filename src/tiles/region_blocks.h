// Region blocks: a region of a level assembled from fixed blocks of that
// level, so that a pan decodes only the blocks it has not decoded before.
//
// A level at magnification 2^-k is cut into squares of `side` decoded pixels
// from its own top-left corner (blocks at the right and bottom edges end at
// the image's edge). A block is asked of the decoder as an ordinary key:
// the same magnification and the block's full-resolution rectangle. Since a
// decoded pixel depends only on its level and position, a region copied
// together from its blocks holds exactly the pixels of its own decode.
//
// Pure computations; thread safety: none needed.
#pragma once

#include "tiles/cache_key.h"
#include "tiles/cached_tile.h"

#include <cstdint>
#include <memory>
#include <vector>

// The grid of one image: its full-resolution size and the blocks' side.
struct BlockGrid {
  std::int32_t side = 0;         // decoded pixels a block side; 0 = regions decode whole
  std::int32_t imageWidth = 0;   // full-resolution columns
  std::int32_t imageHeight = 0;  // full-resolution rows

  bool cutsRegions() const { return side > 0 && imageWidth > 0 && imageHeight > 0; }
};

// The blocks a region key meets, row by row, top to bottom and left to
// right; empty when the region misses the image or the grid cuts nothing.
// Each block's key has the region's magnification rounded to the power of
// two the decode uses.
std::vector<OrvelleCore::CacheKey> regionBlocks(const OrvelleCore::CacheKey& region, const BlockGrid& grid);

// The region copied together from `blocks` (decoded for the keys that
// regionBlocks gives, in its order): width and height as the region's own
// decode reports them. Null when a block is missing or not of the size its
// key decodes to (a decoder that cut differently must not be pieced
// together into a wrong picture). Throws std::bad_alloc.
std::shared_ptr<const OrvelleCore::CachedTile> assembleRegion(
    const OrvelleCore::CacheKey& region, const BlockGrid& grid,
    const std::vector<std::shared_ptr<const OrvelleCore::CachedTile>>& blocks);
