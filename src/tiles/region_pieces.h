// Region pieces: a region of a level cut into pieces that threads decode at
// once, along the lines of the level's blocks, so that a piece is the
// decode of whole blocks where the region holds them whole and each piece
// can be cut into its blocks' parts like the region itself.
//
// Pure computation; thread safety: none needed.
#pragma once

#include "tiles/region_blocks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// `region` cut along the lines of blocks of `side` pixels into about
// `count` pieces of like size (fewer where it meets fewer blocks): first
// into bands of block rows, then each band into runs of block columns.
// The pieces cover the region exactly, row by row, top to bottom and left
// to right. Empty for an empty region; the region itself when `count` is
// below 2 or `side` below 1.
std::vector<LevelRect> piecesAlongBlocks(const LevelRect& region, std::int64_t side, std::size_t count);
