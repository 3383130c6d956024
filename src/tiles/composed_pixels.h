// ComposedPixels: the bytes of a composed picture (B, G, R, A, bottom row
// first). Composition writes every byte of the buffer it allocates, so the
// buffer is not zeroed first: on a screen-sized picture that pass would cost
// as much as a tenth of the composition.
#pragma once

#include "tiles/default_init_allocator.h"

#include <cstdint>
#include <vector>

using ComposedPixels = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;
