// ComposedPixels: the bytes of a composed picture (B, G, R, A, bottom row
// first). Composition writes every byte of the buffer it allocates, so the
// buffer is not zeroed first: on a screen-sized picture that pass would cost
// as much as a tenth of the composition. A large buffer that goes is kept
// for the next picture (PictureMemory).
#pragma once

#include "tiles/picture_memory.h"

#include <cstdint>
#include <vector>

using ComposedPixels = std::vector<std::uint8_t, PictureAllocator<std::uint8_t>>;
