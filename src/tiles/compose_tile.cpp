/*
 * Folds brightness, contrast and fade into one mapping, which the resampler then takes along with
 * the tile and output size.
 */
#include "tiles/compose_tile.h"

#include "tiles/brightness_contrast.h"
#include "tiles/fade.h"
#include "tiles/resample_to_bgra.h"

BgraMapping adjustmentMapping(std::int32_t brightness, std::int32_t contrast, std::int32_t fade, ToneTable& tone) {
  BgraMapping mapping;
  if (!isNeutralTone(brightness, contrast)) {
    tone = toneTable(brightness, contrast);
    mapping.tone = &tone;
  }
  // A fade of 0 or below keeps the mapping's default alpha.
  if (fade > 0) mapping.alpha = fadedAlpha(fade);
  return mapping;
}

ComposedPixels composeTile(const OrvelleCore::CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight,
                           std::int32_t brightness, std::int32_t contrast, std::int32_t fade) {
  // Lives in this frame because the mapping may point at it until resampling returns.
  ToneTable tone{};
  return resampleToBgra(tile, outWidth, outHeight, adjustmentMapping(brightness, contrast, fade, tone),
                        fastestRowOps());
}
