#include "codec/frame_geometry.h"

#include "image/level_read.h"

#include <algorithm>
#include <cmath>

FramePresentation imageFramePresentation(int32_t imageWidth, int32_t imageHeight) {
  const std::int64_t pixels = static_cast<std::int64_t>(imageWidth) * imageHeight;
  if (pixels <= kFramePixelBudget) return {imageWidth, imageHeight, 1.0};
  const double s = std::sqrt(static_cast<double>(kFramePixelBudget) / static_cast<double>(pixels));
  // The largest power of two at or below s: the frame then holds at most
  // width x height x s^2 = the budget.
  const double mag = powerOfTwoAtOrBelow(s);
  return {std::max<int32_t>(1, static_cast<int32_t>(imageWidth * mag)),
          std::max<int32_t>(1, static_cast<int32_t>(imageHeight * mag)), mag};
}

FramePresentation viewFramePresentation(int32_t viewWidth, int32_t viewHeight, double magnification, double scale) {
  return {std::max<int32_t>(1, static_cast<int32_t>(std::lround(viewWidth * scale))),
          std::max<int32_t>(1, static_cast<int32_t>(std::lround(viewHeight * scale))), magnification};
}
