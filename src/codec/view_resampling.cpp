#include "codec/view_resampling.h"

#include "image/level_read.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest power of two at or above x, at most 1.
double powerOfTwoAtOrAbove(double x) {
  const double below = powerOfTwoAtOrBelow(x);
  return below >= x ? below : std::min(1.0, below * 2);
}

}  // namespace

double resampleMagnification(double viewMagnification, int32_t viewWidth, int32_t viewHeight, int32_t dispW,
                             int32_t dispH) {
  // The axes share one scale but for rounding; where a side rounds up to a
  // single frame pixel, the other decides, so that no strip decodes far more
  // than it shows.
  const double frameScale = std::min(static_cast<double>(dispW) / std::max(viewWidth, 1),
                                     static_cast<double>(dispH) / std::max(viewHeight, 1));
  return powerOfTwoAtOrAbove(std::min(viewMagnification, frameScale));
}

GridSpan tappedDecodedPixels(int32_t frameStart, int32_t frameCount, int32_t viewStart, int32_t viewLength,
                             int32_t frameLength, double m) {
  if (frameCount < 1 || viewLength < 1 || frameLength < 1 || !(m > 0)) return {};
  const double step = static_cast<double>(viewLength) / frameLength;  // source pixels per frame pixel
  // Decoded-grid position of a frame pixel's centre, in decoded pixels from
  // the image's edge, less one half: the first bilinear tap is its floor.
  const auto tap = [&](int32_t i) { return (viewStart + (i + 0.5) * step) * m - 0.5; };
  const auto lo = static_cast<std::int64_t>(std::floor(tap(frameStart))) - 1;
  const auto hi = static_cast<std::int64_t>(std::floor(tap(frameStart + frameCount - 1))) + 2;
  const auto viewFirst = static_cast<std::int64_t>(std::floor(viewStart * m));
  const auto viewEnd = static_cast<std::int64_t>(std::ceil((static_cast<double>(viewStart) + viewLength) * m));
  const std::int64_t first = std::max(lo, viewFirst);
  const std::int64_t end = std::min(hi + 1, viewEnd);
  if (end <= first) return {};
  return {first, end - first};
}

AxisMapping frameToBlock(int32_t frameStart, int32_t viewStart, int32_t viewLength, int32_t frameLength,
                         std::int64_t blockStart, double m) {
  const double step = static_cast<double>(viewLength) / frameLength;
  return {step * m, (viewStart + frameStart * step - static_cast<double>(blockStart)) * m};
}
