/*
 * Maps a clip boundary from pixel coordinates to drawing units, and cuts a polygon to a rectangle
 * one side at a time, each pass feeding the next. Both entry points widen two corners to four, and
 * return an empty vector for a polygon with too few points, a non-finite coordinate or next to no
 * area.
 */
#include "tiles/image_clip.h"

#include <cmath>

namespace {

// Two points stand for the rectangle they span.
std::vector<ClipPoint> asPolygon(const std::vector<ClipPoint>& boundary) {
  if (boundary.size() != 2) return boundary;
  const ClipPoint a = boundary[0], b = boundary[1];
  return {a, {b.x, a.y}, b, {a.x, b.y}};
}

// Uses the shoelace sum: a unit square gives 2 or -2 by winding, hence the fabs, while points on
// one line give 0 and are refused.
bool usable(const std::vector<ClipPoint>& polygon) {
  if (polygon.size() < 3) return false;
  double twiceArea = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const ClipPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
    twiceArea += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twiceArea) > 1e-12;
}

// One pass of the polygon against the half plane where inside(p) holds;
// cross(a, b) is the point where the edge a-b meets the border.
template <class Inside, class Cross>
std::vector<ClipPoint> keepInside(const std::vector<ClipPoint>& polygon, Inside inside, Cross cross) {
  std::vector<ClipPoint> kept;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const ClipPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    const bool inA = inside(a), inB = inside(b);
    // The vertex goes in before the crossing on its outgoing edge, which keeps the winding: the
    // edge (0,0) to (4,2) cut at x <= 2 gives (0,0), then (2,1).
    if (inA) kept.push_back(a);
    if (inA != inB) kept.push_back(cross(a, b));
  }
  return kept;
}

}  // namespace

std::vector<ClipPoint> clipPolygonInDrawing(const std::vector<ClipPoint>& boundary, double width, double height,
                                            ClipPoint origin, ClipPoint u, ClipPoint v) {
  if (!(width > 0) || !(height > 0)) return {};
  // Widened while still in pixel coordinates: on a rotated frame, two mapped corners would span a
  // different rectangle.
  std::vector<ClipPoint> polygon = asPolygon(boundary);
  for (ClipPoint& p : polygon) {
    // The half moves from pixel centres to image edges: with width 100, -0.5 gives s = 0 and 99.5
    // gives s = 1.
    const double s = (p.x + 0.5) / width, t = (p.y + 0.5) / height;
    p = {origin.x + u.x * s + v.x * t, origin.y + u.y * s + v.y * t};
  }
  return usable(polygon) ? polygon : std::vector<ClipPoint>{};
}

std::vector<ClipPoint> clipPolygonToRect(const std::vector<ClipPoint>& polygon, double x0, double y0, double x1,
                                         double y1) {
  std::vector<ClipPoint> p = asPolygon(polygon);
  if (!usable(p) || !(x1 > x0) || !(y1 > y0)) return {};
  auto atX = [](double x) {
    // The divisor is not zero, since only an edge with one end inside is crossed, so its x values
    // differ.
    return [x](ClipPoint a, ClipPoint b) { return ClipPoint{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  auto atY = [](double y) {
    return [y](ClipPoint a, ClipPoint b) { return ClipPoint{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  p = keepInside(p, [x0](ClipPoint q) { return q.x >= x0; }, atX(x0));
  p = keepInside(p, [x1](ClipPoint q) { return q.x <= x1; }, atX(x1));
  p = keepInside(p, [y0](ClipPoint q) { return q.y >= y0; }, atY(y0));
  p = keepInside(p, [y1](ClipPoint q) { return q.y <= y1; }, atY(y1));
  // A polygon that merely touches the rectangle's side ends up as points on a line and is dropped
  // here.
  return usable(p) ? p : std::vector<ClipPoint>{};
}
