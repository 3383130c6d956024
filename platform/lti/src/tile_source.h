// Where a reader's tiles come from: decompressed from the file, or computed
// from a pattern. Called once per tile per read, never per pixel.
#pragma once

#include "sidformat/pyramid_layout.h"
#include "sidformat/sid_status.h"

#include <cstdint>

namespace lti_impl {

// Used by one thread at a time, like the reader that owns it.
class TileSource {
 public:
  virtual ~TileSource() = default;
  // Fills `out` with the tile's pixels (rect as the layout gives it), band
  // after band, rows packed: rect.width * rect.height * bands samples.
  virtual sidformat::Status decode(int level, std::int32_t tx, std::int32_t ty, const sidformat::PixelRect& rect,
                                   std::uint8_t* out) = 0;
};

}  // namespace lti_impl
