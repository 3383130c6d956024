// Linework: one-pixel lines and filled polygons in a solid colour. Pure
// functions of their arguments.
#pragma once

#include "canvas.h"
#include "clip_region.h"
#include "view_transform.h"

#include <vector>

namespace render {

// A point of the drawing. Thread-safety: a plain value.
struct DrawingPoint {
  double x = 0;  // drawing x
  double y = 0;  // drawing y
};

// Sets the pixels of a one-pixel line from (x0, y0) to (x1, y1), both ends
// included, inside `clip`.
void drawLine(Canvas& canvas, const PixelRect& clip, const ViewTransform& transform, DrawingPoint from,
              DrawingPoint to, Rgb colour);

// Fills the pixels inside `clip` whose centres lie inside the polygon (as
// pictures are drawn: left and lower edges in, right and upper edges out).
void fillPolygon(Canvas& canvas, const PixelRect& clip, const ViewTransform& transform,
                 const std::vector<DrawingPoint>& polygon, Rgb colour);

// The polygon in pixel coordinates.
PixelPolygon toPixels(const ViewTransform& transform, const std::vector<DrawingPoint>& polygon);

}  // namespace render
