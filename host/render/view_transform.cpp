/*
 * Builds transforms by fixing one drawing point to one pixel point, and measures the pixels a
 * drawing rectangle covers.
 */
#include "view_transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {

ViewTransform viewTransform(double centerX, double centerY, double viewHeight, const PixelRect& viewport) {
  double scale = viewport.height / viewHeight;
  return anchoredTransform(centerX, centerY, viewport.x + viewport.width / 2.0, viewport.y + viewport.height / 2.0,
                           scale);
}

ViewTransform anchoredTransform(double x, double y, double px, double py, double scale) {
  ViewTransform t;
  t.scale = scale;
  // Solves toPixelX(x) = px and toPixelY(y) = py. For (10, 5) at (400, 300) and scale 20, the
  // origins are 200 and 400.
  t.originX = px - x * scale;
  t.originY = py + y * scale;
  return t;
}

PixelRect coveringPixels(const ViewTransform& t, double x0, double y0, double x1, double y1) {
  double ax = t.toPixelX(x0), bx = t.toPixelX(x1), ay = t.toPixelY(y0), by = t.toPixelY(y1);
  // Clamped so that far-away geometry cannot overflow an int.
  auto clampd = [](double v) { return std::max(-1e9, std::min(v, 1e9)); };
  // Min and max accept corners in either order; the y flip swaps them anyway. Floor and ceil round
  // outwards, keeping partly covered pixels.
  int left = static_cast<int>(std::floor(clampd(std::min(ax, bx))));
  int right = static_cast<int>(std::ceil(clampd(std::max(ax, bx))));
  int top = static_cast<int>(std::floor(clampd(std::min(ay, by))));
  int bottom = static_cast<int>(std::ceil(clampd(std::max(ay, by))));
  return {left, top, right - left, bottom - top};
}

}  // namespace render
