// resampleToBgra: a decoded tile resampled to its size on screen, in the
// host's pixel layout (B, G, R, A; bottom row first; no padding).
#pragma once

#include "tiles/bgra_mapping.h"
#include "tiles/bilinear_rows.h"
#include "tiles/cached_tile.h"
#include "tiles/composed_pixels.h"

#include <cstdint>

// Bilinear with pixel centres aligned: output pixel (j, i) samples the tile at
// ((j + 0.5) x width / outWidth - 0.5, (i + 0.5) x height / outHeight - 0.5),
// clamped to the tile, each channel rounded half away from zero. At the
// tile's own size this only reorders channels and flips rows. Empty when
// either size is not positive, the tile is unusable or the output cannot be
// allocated.
ComposedPixels resampleToBgra(const OrvelleCore::CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight);
// The same with `mapping` applied to every output byte, using the given row
// operations (composition passes fastestRowOps()).
ComposedPixels resampleToBgra(const OrvelleCore::CachedTile& tile, std::int32_t outWidth, std::int32_t outHeight,
                              const BgraMapping& mapping, const BilinearRowOps& ops);
