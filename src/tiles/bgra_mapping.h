// The per-byte work of composition (brightness and contrast through their
// table, fade as one alpha) folded into the resampling pass, so that every
// output byte is written once while its row is hot.
#pragma once

#include "tiles/brightness_contrast.h"

#include <cstddef>
#include <cstdint>

// What to do to every resampled byte. Thread safety: a plain value; the
// table it points to is only read.
struct BgraMapping {
  const ToneTable* tone = nullptr;  // maps B, G and R after resampling; null leaves them
  int alpha = -1;                   // 0..255 replaces every alpha; -1 keeps the resampled alpha
};

// Applies `mapping` to `bytes` bytes of B, G, R, A pixels in place.
void mapBgraRow(std::uint8_t* row, std::size_t bytes, const BgraMapping& mapping);

// A form of mapBgraRow: every form gives its bytes. Thread safety: a form
// keeps no state and runs on any number of threads at once.
using BgraRowMap = void (*)(std::uint8_t* row, std::size_t bytes, const BgraMapping& mapping);
// The AVX-512 form (the whole table in four registers, looked up 64 bytes at
// a time), or null when this processor (or build) lacks it.
BgraRowMap vectorBgraRowMap();
