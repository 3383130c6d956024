// The deep-zoom renderer's pure choices: the decode magnification for a
// screen scale, the region snapped to that magnification's grid, the
// overview's magnification, and the composed picture's bound.
#pragma once

#include "session/view_geometry.h"

#include <cstdint>

// The smallest power of two not below the screen scale `scale` (screen
// pixels per source pixel): 0.3 gives 0.5, 0.25 gives 0.25. 1 for scales of
// 1 and above, and for a scale that is not positive (NaN included).
double chooseLevel(double scale);

// `r` widened to the grid of magnification `mag` (edges on multiples of
// 1 / mag source pixels) and clipped to an image of `imageWidth` x
// `imageHeight`; `r` itself for a magnification outside (0, 1]. A width or
// height of 0 means the rectangle misses the image.
PixelRect snapToLevel(const PixelRect& r, double mag, std::int32_t imageWidth, std::int32_t imageHeight);

// The largest power of two at which the longer image side is at most 2048
// pixels: 5000 gives 0.25, 4096 gives 0.5, 2048 and less give 1.
double chooseOverviewMag(std::int32_t longerSide);

// The composed size of a region `regionSide` source pixels long at screen
// scale `scale`: ceil(scale x regionSide), at least 1, but never more than
// `visibleSide` screen pixels (what the screen shows of the image along that
// axis) plus a margin, nor below `decodedSide`. The host enlarges a picture
// to its frame, so a picture larger than the screen would add nothing.
std::int32_t composedSide(double scale, std::int32_t regionSide, double visibleSide, std::int32_t decodedSide);

// True when a picture decoded at magnification `mag` is sharper than the
// host's own copy of the image (`hostScale` host pixels per source pixel;
// 0 or less when unknown, which any picture beats). Decoding or showing
// anything not sharper would only cost time and memory, or blur the view.
bool finerThanHostCopy(double mag, double hostScale);
