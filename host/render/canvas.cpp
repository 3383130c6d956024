/*
 * Implements the pixel store that the drawing code paints on, with rectangle clipping. Pixels lie
 * in one buffer of 3 bytes each, addressed through row(). The fill and set methods cut their
 * target to the canvas, while at and row leave that to the caller.
 */
#include "canvas.h"

#include <algorithm>

namespace render {

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that only touch count as apart, and no negative size is ever returned.
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Negative sizes become 0. The buffer size is computed from the two members, so they must stay
// declared before m_bytes.
Canvas::Canvas(int width, int height, Rgb background)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_bytes(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 3) {
  fill(bounds(), background);
}

Rgb Canvas::at(int x, int y) const {
  const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
  return {p[0], p[1], p[2]};
}

void Canvas::set(int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
}

void Canvas::fill(const PixelRect& rect, Rgb colour) {
  PixelRect area = intersect(rect, bounds());
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::uint8_t* p = row(y) + static_cast<std::size_t>(area.x) * 3;
    for (int x = 0; x < area.width; ++x, p += 3) {
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

}  // namespace render
