/*
 * Gathers tone and fade into one mapping, so that a single resampling call applies both.
 */
#include "tiles/compose_tile.h"

#include "tiles/brightness_contrast.h"
#include "tiles/fade.h"
#include "tiles/resample_to_bgra.h"

ComposedPixels composeTile(const OrvelleCore::CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight,
                           std::int32_t brightness, std::int32_t contrast, std::int32_t fade) {
  BgraMapping mapping;
  // Declared outside the branch because the mapping holds only its address, which resampleToBgra
  // still needs.
  ToneTable tone{};
  if (!isNeutralTone(brightness, contrast)) {
    tone = toneTable(brightness, contrast);
    mapping.tone = &tone;
  }
  if (fade > 0) mapping.alpha = fadedAlpha(fade);
  return resampleToBgra(tile, outWidth, outHeight, mapping, fastestRowOps());
}
