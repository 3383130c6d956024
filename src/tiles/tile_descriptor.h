// OrvelleTileDescriptor: one picture placed in the drawing, as the tile
// drawable hands it to the host: composed pixels (B, G, R, A bytes, bottom
// row first) and the parallelogram they cover.
//
// Thread safety: made by the renderer and never modified once handed over
// (it travels as a shared pointer to const), so any thread may read it.
#pragma once

#include "gept2d.h"
#include "gept3d.h"
#include "gevec3d.h"
#include "tiles/composed_pixels.h"

#include <cstdint>

struct OrvelleTileDescriptor {
  ComposedPixels pixels;             // B, G, R, A bytes, bottom row first, width x height pixels
  std::int32_t width = 0;            // picture width in pixels
  std::int32_t height = 0;           // picture height in pixels
  AcGePoint3d position;              // drawing position of the picture's lower-left corner
  AcGeVector3d u;                    // along the picture's whole width, in drawing units
  AcGeVector3d v;                    // up its whole height
  std::int32_t fade = 0;             // the raster entity's fade it was composed with (0 = opaque)
};

// A descriptor that exists, has a size and holds every pixel of it.
inline bool isUsable(const OrvelleTileDescriptor* tile) {
  return tile != nullptr && tile->width > 0 && tile->height > 0 &&
         tile->pixels.size() / 4 / static_cast<std::uint64_t>(tile->width) >= static_cast<std::uint64_t>(tile->height);
}
