#include "codec/frame_geometry.h"

#include <algorithm>
#include <cmath>

FramePresentation imageFramePresentation(int32_t imageWidth, int32_t imageHeight) {
  const std::int64_t pixels = static_cast<std::int64_t>(imageWidth) * imageHeight;
  if (pixels <= kFramePixelBudget) return {imageWidth, imageHeight, 1.0};
  const double s = std::sqrt(static_cast<double>(kFramePixelBudget) / static_cast<double>(pixels));
  const double mag = s >= 0.5 ? 0.5 : s >= 0.25 ? 0.25 : s >= 0.125 ? 0.125 : 0.0625;
  return {std::max<int32_t>(1, static_cast<int32_t>(imageWidth * mag)),
          std::max<int32_t>(1, static_cast<int32_t>(imageHeight * mag)), mag};
}

FramePresentation viewFramePresentation(int32_t viewWidth, int32_t viewHeight, double magnification, double scale) {
  return {std::max<int32_t>(1, static_cast<int32_t>(std::lround(viewWidth * scale))),
          std::max<int32_t>(1, static_cast<int32_t>(std::lround(viewHeight * scale))), magnification};
}
