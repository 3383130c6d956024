// Drawing coordinates to pixel coordinates and back. Pure functions.
//
// Pixel coordinates are continuous: pixel (i, j) covers [i, i + 1) x
// [j, j + 1), rows counted downwards; its centre is (i + 0.5, j + 0.5).
#pragma once

#include "canvas.h"

namespace render {

// A uniform scale with the y axis turned downwards. Thread-safety: a plain value.
struct ViewTransform {
  double scale = 1;     // pixels per drawing unit
  double originX = 0;   // pixel x of drawing x = 0
  double originY = 0;   // pixel y of drawing y = 0
  double toPixelX(double x) const { return originX + x * scale; }
  double toPixelY(double y) const { return originY - y * scale; }
  double toDrawingX(double px) const { return (px - originX) / scale; }
  double toDrawingY(double py) const { return (originY - py) / scale; }
};

// The view of height `viewHeight` drawing units centred on (centerX,
// centerY), shown in `viewport`: the view's height fills the viewport's
// height and its centre falls on the viewport's centre.
ViewTransform viewTransform(double centerX, double centerY, double viewHeight, const PixelRect& viewport);

// The transform that shows drawing point (x, y) at pixel point (px, py) at `scale`.
ViewTransform anchoredTransform(double x, double y, double px, double py, double scale);

// The smallest pixel rectangle that holds the drawing rectangle (x0, y0)-(x1, y1).
PixelRect coveringPixels(const ViewTransform& transform, double x0, double y0, double x1, double y1);

}  // namespace render
