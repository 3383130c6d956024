// Tiles of a procedural image, computed from its pattern at the tile's level.
#pragma once

#include "sidformat/patterns.h"
#include "tile_source.h"

namespace lti_impl {

// Stateless apart from the image description; used by one thread at a time.
class ProceduralTileSource final : public TileSource {
 public:
  ProceduralTileSource(sidformat::Pattern pattern, std::int32_t width, std::int32_t height, std::uint16_t bands,
                       int dataType);
  sidformat::Status decode(int level, std::int32_t tx, std::int32_t ty, const sidformat::PixelRect& rect,
                           std::uint8_t* out) override;

 private:
  sidformat::Pattern m_pattern;  // what to compute
  std::int32_t m_width;          // full-resolution width
  std::int32_t m_height;         // full-resolution height
  std::uint16_t m_bands;         // band count
  int m_dataType;                // sample type code
};

}  // namespace lti_impl
