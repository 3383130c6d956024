/*
 * Writes one alpha into each whole 4-byte pixel: of 10 bytes, only 3 and 7 change.
 */
#include "tiles/fade.h"

#include <cstddef>

void applyFade(ComposedPixels& pixels, std::int32_t fade) {
  if (pixels.empty() || fade <= 0) return;
  const std::uint8_t alpha = fadedAlpha(fade);
  const std::size_t whole = pixels.size() / 4 * 4;
  for (std::size_t i = 3; i < whole; i += 4) pixels[i] = alpha;
}
