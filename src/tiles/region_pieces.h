// Region pieces: a region of a level cut into pieces that threads decode at
// once, along the lines of the level's blocks, so that a piece is the decode
// of whole blocks where the region holds them whole: a decoder that works in
// squares of its own, of a side the blocks' is a multiple of (the stand-in
// file's tiles), decodes none of them for two pieces.
//
// Pure computation; thread safety: none needed.
#pragma once

#include "tiles/region_blocks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// `region` cut along the lines of blocks of `side` pixels into the parts of
// the blocks it meets, largest first: threads that take the next piece as
// they finish one then end at about the same time, where pieces of like
// count but unlike size (cuts at the block lines nearest to equal shares)
// keep one thread at work long after the others. For `threads` above 1, the
// last `threads` of those parts (the smallest, which the threads take as
// they are about to end) are cut again along the lines of half blocks, so
// that no thread starts a whole block's part while the others run out of
// work; the cut lines stay those of the decoder's squares where a half
// block is a multiple of them. The pieces cover the region exactly; among
// pieces of one size, row by row, top to bottom and left to right (the
// halves after the parts left whole). Empty for an empty region; the region
// itself when `side` is below 1.
std::vector<LevelRect> blockPiecesLargestFirst(const LevelRect& region, std::int64_t side, std::size_t threads = 1);
