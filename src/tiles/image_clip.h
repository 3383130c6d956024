// An image's clip boundary where deep zoom needs it: in drawing units for
// the drawable's clip on screen, and cut to each plot tile's rectangle.
//
// The entity keeps its boundary in its own pixel coordinates: pixel centres
// at integers, origin at the lower-left corner, y upwards, the whole image
// (-0.5, -0.5) to (width - 0.5, height - 0.5); two points are a rectangle's
// corners, more a closed polygon.
//
// Thread safety: plain values and pure functions.
#pragma once

#include <vector>

struct ClipPoint {
  double x = 0;  // along the first axis
  double y = 0;  // along the second axis
};

// The boundary (two corners or a polygon) in the image's pixel coordinates
// of a `width` x `height` image as a polygon in drawing units, the image
// standing on origin, origin + u, origin + v (u along the width, v up the
// height). Empty when the boundary or the size is unusable.
std::vector<ClipPoint> clipPolygonInDrawing(const std::vector<ClipPoint>& boundary, double width, double height,
                                            ClipPoint origin, ClipPoint u, ClipPoint v);

// The part of `polygon` (two corners or a polygon) inside the rectangle
// (x0, y0)-(x1, y1), as a polygon; empty when nothing of it is inside.
std::vector<ClipPoint> clipPolygonToRect(const std::vector<ClipPoint>& polygon, double x0, double y0, double x1,
                                         double y1);
