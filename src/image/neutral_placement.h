// The placement a decoder reports for a file without a geo-transform of its
// own. The plug-in treats every other placement as a georeference, and
// sidtool's description uses the same rule, so both tell the same story.
#pragma once

#include <cmath>
#include <cstdint>

// True for pixel sizes of magnitude 1, no rotation, and the upper-left pixel
// centre at (0, height - 1). Any NaN compares unequal, so it counts as a
// real georeference.
inline bool isNeutralPlacement(double x, double y, double xRes, double yRes, double xRot, double yRot,
                               std::int32_t height) {
  return std::fabs(xRes) == 1.0 && std::fabs(yRes) == 1.0 && xRot == 0.0 && yRot == 0.0 && x == 0.0 &&
         y == static_cast<double>(height) - 1.0;
}
