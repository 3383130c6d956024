/*
 * Renders each requested rectangle on demand from the image description fixed at construction, so
 * decode ignores the tile's grid numbers, needs only the level and the rectangle, and returns kOk
 * once renderPattern has filled the buffer.
 */
#include "procedural_tile_source.h"

namespace lti_impl {

ProceduralTileSource::ProceduralTileSource(sidformat::Pattern pattern, std::int32_t width, std::int32_t height,
                                           std::uint16_t bands, int dataType)
    : m_pattern(pattern), m_width(width), m_height(height), m_bands(bands), m_dataType(dataType) {}

sidformat::Status ProceduralTileSource::decode(int level, std::int32_t /*tx*/, std::int32_t /*ty*/,
                                               const sidformat::PixelRect& rect, std::uint8_t* out) {
  const sidformat::PatternRequest request{m_pattern, m_width, m_height, m_bands, m_dataType, level,
                                          rect.x,    rect.y,  rect.width, rect.height};
  sidformat::renderPattern(request, out);
  return sidformat::kOk;
}

}  // namespace lti_impl
