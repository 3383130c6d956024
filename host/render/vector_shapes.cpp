/*
 * Turns drawing geometry into pixels through a ViewTransform and sets them within the clip and the
 * canvas. Lines are cut to the area and then stepped along their longer axis; polygons are filled
 * row by row from the spans insideSpans gives.
 */
#include "vector_shapes.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Cuts the segment to the box (Liang-Barsky); false when nothing is left.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
                 double bottom) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
  // Negative p means the segment enters across that edge and raises t0; positive p means it leaves
  // and lowers t1. From x = -10 to 10 with left at 0, t is -10 / -20 = 0.5, so the first half
  // goes. Zero p is parallel to the edge and is rejected only when outside it.
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  // The start is copied because x0 and y0 are overwritten before the far end is computed from
  // them.
  double sx = x0, sy = y0;
  x0 = sx + t0 * dx;
  y0 = sy + t0 * dy;
  x1 = sx + t1 * dx;
  y1 = sy + t1 * dy;
  return true;
}

void linePixels(Canvas& canvas, const PixelRect& clip, double x0, double y0, double x1, double y1, Rgb colour) {
  PixelRect area = intersect(clip, canvas.bounds());
  if (area.empty() || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // Cutting first bounds the step count by the area's size, however long the line. The one-pixel
  // margin keeps the cut ends outside the area; the test in the loop drops those pixels.
  if (!clipSegment(x0, y0, x1, y1, area.x - 1.0, area.y - 1.0, area.x + area.width + 1.0,
                   area.y + area.height + 1.0))
    return;
  double span = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
  // At least one step, so a line of no length still sets its pixel and f never divides by zero.
  int steps = std::max(1, static_cast<int>(std::ceil(span)));
  for (int n = 0; n <= steps; ++n) {
    double f = static_cast<double>(n) / steps;
    int x = static_cast<int>(std::floor(x0 + (x1 - x0) * f));
    int y = static_cast<int>(std::floor(y0 + (y1 - y0) * f));
    if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) canvas.set(x, y, colour);
  }
}

}  // namespace

void drawLine(Canvas& canvas, const PixelRect& clip, const ViewTransform& t, DrawingPoint from, DrawingPoint to,
              Rgb colour) {
  linePixels(canvas, clip, t.toPixelX(from.x), t.toPixelY(from.y), t.toPixelX(to.x), t.toPixelY(to.y), colour);
}

PixelPolygon toPixels(const ViewTransform& t, const std::vector<DrawingPoint>& polygon) {
  PixelPolygon pixels;
  for (const DrawingPoint& p : polygon) pixels.push_back({t.toPixelX(p.x), t.toPixelY(p.y)});
  return pixels;
}

void fillPolygon(Canvas& canvas, const PixelRect& clip, const ViewTransform& t,
                 const std::vector<DrawingPoint>& polygon, Rgb colour) {
  PixelRect area = intersect(clip, canvas.bounds());
  if (area.empty() || polygon.empty()) return;
  PixelPolygon pixels = toPixels(t, polygon);
  double top = 1e18, bottom = -1e18;
  for (const PixelPoint& p : pixels) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // Clamped before the cast, since a double beyond int's range can't be converted.
  int first = std::max(area.y, static_cast<int>(std::clamp(std::floor(top), -1e9, 1e9)));
  int last = std::min(area.y + area.height - 1, static_cast<int>(std::clamp(std::ceil(bottom), -1e9, 1e9)));
  for (int y = first; y <= last; ++y)
    for (auto [from, to] : insideSpans(pixels, y))
      for (int x = std::max(from, area.x); x < std::min(to, area.x + area.width); ++x) canvas.set(x, y, colour);
}

}  // namespace render
