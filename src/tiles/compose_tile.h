// composeTile: a decoded tile made ready for the host: resampled to its size
// on screen in B, G, R, A order with the bottom row first, then brightness,
// contrast and fade applied.
#pragma once

#include "tiles/bgra_mapping.h"
#include "tiles/brightness_contrast.h"
#include "tiles/cached_tile.h"
#include "tiles/composed_pixels.h"

#include <cstdint>

// outWidth x outHeight x 4 bytes, or empty when there is nothing to show.
// Equal to resampleToBgra followed by applyBrightnessContrast and applyFade,
// done in one pass over the output.
ComposedPixels composeTile(const OrvelleCore::CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight,
                           std::int32_t brightness, std::int32_t contrast, std::int32_t fade);

// The mapping composeTile applies for these adjustments; `tone` receives its
// table and must outlive it.
BgraMapping adjustmentMapping(std::int32_t brightness, std::int32_t contrast, std::int32_t fade, ToneTable& tone);
