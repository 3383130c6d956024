// DrawingBox: an axis-aligned rectangle in drawing units, edges included:
// what a view shows of the drawing, where a picture lies, an entity's extents.
//
// A plain value; thread safety: none needed.
#pragma once

struct DrawingBox {
  double minX = 0;  // left edge
  double minY = 0;  // bottom edge
  double maxX = 0;  // right edge
  double maxY = 0;  // top edge
};
