/*
 * Confines drawing to a rectangle and a stack of polygons. The draw callback knows nothing of
 * polygons: drawClipped saves the pixels it may touch, lets it paint, then restores those whose
 * centres insideSpans does not find inside every polygon.
 */
#include "clip_region.h"

#include <algorithm>
#include <cmath>

namespace render {

std::vector<std::pair<int, int>> insideSpans(const PixelPolygon& polygon, int y) {
  std::vector<double> crossings;
  const double centre = y + 0.5;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const PixelPoint& a = polygon[i];
    const PixelPoint& b = polygon[(i + 1) % polygon.size()];
    // Half-open in y, so a vertex on the row is counted once.
    if ((a.y <= centre) == (b.y <= centre)) continue;
    // Only edges with ends on different sides of the centre line get here, so b.y - a.y is never
    // 0.
    crossings.push_back(a.x + (centre - a.y) * (b.x - a.x) / (b.y - a.y));
  }
  std::sort(crossings.begin(), crossings.end());
  std::vector<std::pair<int, int>> spans;
  // By the even-odd rule, the sorted crossings taken in pairs enclose the inside.
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
    // Pixel x is inside when x + 0.5 lies in [left, right).
    double left = std::clamp(std::ceil(crossings[i] - 0.5), -1e9, 1e9);
    // Crossings at 2.3 and 5.5 give the span 2 to 5, that is pixels 2, 3 and 4: the centre 5.5
    // lies on the right edge and is left out. The clamp keeps the cast to int in range.
    double right = std::clamp(std::ceil(crossings[i + 1] - 0.5), -1e9, 1e9);
    if (right > left) spans.emplace_back(static_cast<int>(left), static_cast<int>(right));
  }
  return spans;
}

void drawClipped(Canvas& canvas, const ClipRegion& region, const std::function<void(const PixelRect&)>& draw) {
  PixelRect area = intersect(region.rect, canvas.bounds());
  if (area.empty()) return;
  if (region.polygons.empty()) {
    draw(area);
    return;
  }
  // Only the polygons' common bounding box can change.
  for (const PixelPolygon& polygon : region.polygons) {
    // Fewer than three points enclose nothing, so no pixel could pass and drawing is skipped
    // altogether.
    if (polygon.size() < 3) return;
    double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
    for (const PixelPoint& p : polygon) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    PixelRect box{static_cast<int>(std::clamp(std::floor(left), -1e9, 1e9)),
                  static_cast<int>(std::clamp(std::floor(top), -1e9, 1e9)), 0, 0};
    box.width = static_cast<int>(std::clamp(std::ceil(right), -1e9, 1e9)) - box.x + 1;
    box.height = static_cast<int>(std::clamp(std::ceil(bottom), -1e9, 1e9)) - box.y + 1;
    area = intersect(area, box);
    if (area.empty()) return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(area.width) * 3;
  std::vector<std::uint8_t> saved(rowBytes * static_cast<std::size_t>(area.height));
  for (int y = 0; y < area.height; ++y)
    std::copy_n(canvas.row(area.y + y) + static_cast<std::size_t>(area.x) * 3, rowBytes, saved.data() + rowBytes * y);
  // The callback must paint only inside the area it is given, since nothing beyond it was saved.
  draw(area);
  std::vector<std::uint8_t> keep(static_cast<std::size_t>(area.width));
  for (int y = 0; y < area.height; ++y) {
    std::fill(keep.begin(), keep.end(), std::uint8_t{1});
    for (const PixelPolygon& polygon : region.polygons) {
      // Each polygon gets a fresh mask, and combining it into keep with AND leaves only the pixels
      // inside all of them.
      std::vector<std::uint8_t> inside(static_cast<std::size_t>(area.width), 0);
      for (auto [from, to] : insideSpans(polygon, area.y + y))
        for (int x = std::max(from, area.x); x < std::min(to, area.x + area.width); ++x) inside[x - area.x] = 1;
      for (int x = 0; x < area.width; ++x) keep[x] &= inside[x];
    }
    std::uint8_t* row = canvas.row(area.y + y) + static_cast<std::size_t>(area.x) * 3;
    const std::uint8_t* before = saved.data() + rowBytes * y;
    for (int x = 0; x < area.width; ++x)
      if (keep[x] == 0) std::copy_n(before + x * 3, 3, row + x * 3);
  }
}

}  // namespace render
