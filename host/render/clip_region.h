// Where drawing may reach on a canvas: a pixel rectangle and, within it, the
// inside of every polygon of a stack (clip boundaries of images and of the
// graphics interface). Pure functions of their arguments.
#pragma once

#include "canvas.h"

#include <functional>
#include <vector>

namespace render {

// A point in pixel coordinates (continuous; see view_transform.h).
// Thread-safety: a plain value.
struct PixelPoint {
  double x = 0;  // columns
  double y = 0;  // rows, downwards
};
using PixelPolygon = std::vector<PixelPoint>;

// Thread-safety: a plain value.
struct ClipRegion {
  PixelRect rect;                     // nothing outside it is drawn
  std::vector<PixelPolygon> polygons; // a pixel is drawn only when its centre is inside each
};

// The spans of row `y` whose pixel centres lie inside `polygon` (even-odd
// rule): pairs of first and one-past-last columns, in order.
std::vector<std::pair<int, int>> insideSpans(const PixelPolygon& polygon, int y);

// Runs `draw` with the region's rectangle, then puts back every pixel it
// changed whose centre lies outside one of the polygons.
void drawClipped(Canvas& canvas, const ClipRegion& region, const std::function<void(const PixelRect&)>& draw);

}  // namespace render
