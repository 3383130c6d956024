// Geometry of a resampled view: the magnification its strips decode at, the
// decoded rows a strip needs, and where each frame pixel falls on a decoded
// block. Pure.
//
// Frame pixel i of a view (start s, length n full-resolution pixels, shown as
// d frame pixels) has its centre at source position s + (i + 0.5) n / d. At
// a power-of-two magnification m the decoded grid is the pyramid's own,
// anchored at the image's corner: decoded pixel g covers source [g / m,
// (g + 1) / m). The mapping goes through the block's true source extent, not
// through the rectangle that was asked for, so a decoded block rounded to
// whole pixels never moves the picture.
#pragma once

#include "codec/rgba_resample.h"

#include <cstdint>

// The power of two in (0, 1] that a resampled view decodes at: the finest the
// view's magnification asks for, made coarser while the frame still gets at
// least one decoded pixel per frame pixel (along its more reduced axis), so
// that a strip never decodes more than about twice its own size along each
// axis.
double resampleMagnification(double viewMagnification, int32_t viewWidth, int32_t viewHeight, int32_t dispW,
                             int32_t dispH);

// A run of decoded pixels on the grid at one magnification.
struct GridSpan {
  std::int64_t first = 0;  // first decoded pixel (image-wide index)
  std::int64_t count = 0;  // pixels in the run; 0 when empty
};

// The decoded pixels along one axis that frame pixels [frameStart, frameStart
// + frameCount) tap bilinearly, with a pixel to spare on each side, clipped
// to the decoded pixels of the view itself (viewStart, viewLength, shown as
// frameLength frame pixels) at magnification m.
GridSpan tappedDecodedPixels(int32_t frameStart, int32_t frameCount, int32_t viewStart, int32_t viewLength,
                             int32_t frameLength, double m);

// The mapping of frame pixels, counted from frameStart, onto a decoded block
// at magnification m whose first pixel's edge lies at source `blockStart`.
AxisMapping frameToBlock(int32_t frameStart, int32_t viewStart, int32_t viewLength, int32_t frameLength,
                         std::int64_t blockStart, double m);
