// picture_crop: the part of a composed picture that stays inside a
// rectangle of the image plane, for a picture that must not leave a floating
// viewport's interior (the host would draw it over the viewport's border).
// Pure functions; no host calls.
#pragma once

#include "session/view_geometry.h"
#include "tiles/composed_pixels.h"

#include <cstdint>

// Whole pixels of a composed picture: columns from the left, rows from the
// bottom (the composed order).
struct PictureCrop {
  std::int32_t column = 0;  // first column kept
  std::int32_t row = 0;     // first row kept, counted from the bottom
  std::int32_t width = 0;   // columns kept; 0 when nothing lies inside
  std::int32_t height = 0;  // rows kept; 0 when nothing lies inside
};

// The pixels of a width x height picture spanning `picture` of the plane
// (U from minU to maxU across its columns, V from minV to maxV up its rows)
// that lie wholly inside `clip`. Empty (width or height 0) when none does
// or the input is unusable.
PictureCrop cropToPlane(std::int32_t width, std::int32_t height, const PlaneRect& picture, const PlaneRect& clip);

// The bytes of `crop` of a `width`-pixel-wide composed picture, in the same
// order; empty when it cannot be allocated or the crop does not fit.
ComposedPixels copyCrop(const ComposedPixels& pixels, std::int32_t width, const PictureCrop& crop);
