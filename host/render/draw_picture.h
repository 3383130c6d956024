// Drawing a picture onto a canvas on a parallelogram of the drawing, and
// outlining one. Pure functions of their arguments.
#pragma once

#include "canvas.h"
#include "display_adjust.h"
#include "picture.h"
#include "view_transform.h"

namespace render {

// Where a picture lies in the drawing: its lower-left corner, u along its
// whole width and v up its whole height. Thread-safety: a plain value.
struct Placement {
  double originX = 0;  // lower-left corner x
  double originY = 0;  // lower-left corner y
  double ux = 1;       // width vector x
  double uy = 0;       // width vector y
  double vx = 0;       // height vector x
  double vy = 1;       // height vector y
};

enum class AlphaUse {
  kIgnore,     // every pixel opaque
  kThreshold,  // alpha 0 transparent, else opaque
  kBlend,      // alpha blends
};

// How the picture's pixels reach the canvas. Thread-safety: a plain value.
struct PictureStyle {
  const ToneTable* tones = nullptr;  // applied to R, G, B; null for none
  int opacity = 255;                 // 0..255, multiplies every pixel's alpha
  AlphaUse alpha = AlphaUse::kBlend; // how the picture's alpha counts
};

// Draws every canvas pixel inside `clip` whose centre falls inside the
// parallelogram (lower and left edges included, upper and right excluded),
// sampling the picture bilinearly at the matching point. Returns the number
// of pixels touched. Nothing is drawn for an unusable picture or a placement
// of no area.
int drawPicture(Canvas& canvas, const PixelRect& clip, const ViewTransform& transform, const PictureView& picture,
                const Placement& placement, const PictureStyle& style);

// Outlines the parallelogram with one-pixel lines on its outermost pixels,
// inside `clip`.
void drawOutline(Canvas& canvas, const PixelRect& clip, const ViewTransform& transform, const Placement& placement,
                 Rgb colour);

// Blends `colour` with alpha `alpha` (0..255) over the canvas pixel.
void blendPixel(std::uint8_t* pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b, int alpha);

}  // namespace render
