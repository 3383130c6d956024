// Brightness and contrast of composed pixels, as the raster entity sets them
// (0..100 each, 50 neutral), through one 256-entry table for B, G and R.
#pragma once

#include "tiles/composed_pixels.h"

#include <array>
#include <cstdint>

using ToneTable = std::array<std::uint8_t, 256>;

// True for brightness 50 and contrast 50, which leave every byte as it is.
inline bool isNeutralTone(std::int32_t brightness, std::int32_t contrast) {
  return brightness == 50 && contrast == 50;
}

// The byte map for brightness and contrast, each clamped to 0..100:
// brightness as a gamma curve, contrast as a power curve symmetric about 128.
ToneTable toneTable(std::int32_t brightness, std::int32_t contrast);

// Maps bytes 0, 1 and 2 of every 4-byte pixel through toneTable; alpha stays.
// Empty pixels and the neutral setting are left untouched.
void applyBrightnessContrast(ComposedPixels& pixels, std::int32_t brightness, std::int32_t contrast);
