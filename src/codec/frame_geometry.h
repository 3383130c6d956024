// The size at which a .sid image or a view of one is presented to the host,
// and the magnification its pixels are decoded at.
#pragma once

#include <cstdint>

struct FramePresentation {
  int32_t dispW = 0;  // presented width in pixels
  int32_t dispH = 0;  // presented height in pixels
  double mag = 1.0;   // magnification the pixels are decoded at
};

// The host's copy of an image holds at most this many pixels.
constexpr std::int64_t kFramePixelBudget = 268435456;  // 2^28

// The coarsest overview magnification read through the decoder's own strips;
// coarser frames are decoded at the pyramid's coarse levels (level_read.h).
constexpr double kCoarsestStripMagnification = 1.0 / 16;

// A whole image: full size within the budget, else the largest of the
// overview magnifications 1/2, 1/4, 1/8, ... that fits.
FramePresentation imageFramePresentation(int32_t imageWidth, int32_t imageHeight);

// A view: its (clipped) rectangle scaled by the view's scale, at the view's magnification.
FramePresentation viewFramePresentation(int32_t viewWidth, int32_t viewHeight, double magnification, double scale);
