// Pictures for the drawable tests: one colour throughout.
#pragma once

#include "tiles/tile_descriptor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace tilefix {

// A width x height picture of one B, G, R, A colour with its lower-left
// corner at `position`, spanning unitsWide x unitsHigh drawing units.
inline std::shared_ptr<const OrvelleTileDescriptor> tile(std::int32_t width, std::int32_t height,
                                                         std::array<std::uint8_t, 4> bgra, std::int32_t fade,
                                                         AcGePoint3d position, double unitsWide, double unitsHigh) {
  auto made = std::make_shared<OrvelleTileDescriptor>();
  made->width = width;
  made->height = height;
  const std::size_t bytes = static_cast<std::size_t>(std::max(0, width * height)) * 4;
  made->pixels.reserve(bytes);
  for (std::size_t i = 0; i < bytes; ++i) made->pixels.push_back(bgra[i % 4]);
  made->position = position;
  made->u = AcGeVector3d(unitsWide, 0, 0);
  made->v = AcGeVector3d(0, unitsHigh, 0);
  made->fade = fade;
  return made;
}

// The same, ten drawing units a pixel.
inline std::shared_ptr<const OrvelleTileDescriptor> tile(std::int32_t width, std::int32_t height,
                                                         std::array<std::uint8_t, 4> bgra, std::int32_t fade,
                                                         AcGePoint3d position) {
  return tile(width, height, bgra, fade, position, 10.0 * width, 10.0 * height);
}

}  // namespace tilefix
