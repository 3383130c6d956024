// Fade of composed pixels: one alpha for the whole picture.
#pragma once

#include "tiles/composed_pixels.h"

#include <cstdint>

// The alpha that fade 1..100 gives: 255 x (100 - fade) / 100 rounded to
// nearest, in integers; fade above 100 acts as 100. Only meaningful for fade > 0.
inline std::uint8_t fadedAlpha(std::int32_t fade) {
  const std::int32_t f = fade < 100 ? fade : 100;
  return static_cast<std::uint8_t>((25550 - f * 255) / 100);
}

// Sets byte 3 of every 4-byte pixel to fadedAlpha(fade) when fade > 0; fade 0
// or less leaves alpha as decoded.
void applyFade(ComposedPixels& pixels, std::int32_t fade);
