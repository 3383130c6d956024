/*
 * Plain arithmetic on its arguments, with no shared state: magnifications are found by halving
 * from 1, regions are snapped outward in 64-bit integers before clipping, and composed sides are
 * clamped in double before narrowing.
 */
#include "tiles/deep_zoom_levels.h"

#include <algorithm>
#include <cmath>

namespace {

// Room around what the screen shows, in screen pixels, so that a region
// reaching a little past the view is not composed coarser than the screen.
constexpr double kComposeMargin = 64;
// No composed side beyond this, whatever the screen reports.
constexpr double kMaxComposedSide = 8192;

}  // namespace

double chooseLevel(double scale) {
  // The negated test also catches NaN; a scale of 0 would keep the loop below running for ever,
  // once m had halved down to 0.
  if (!(scale > 0) || scale >= 1) return 1.0;
  double m = 1.0;
  while (m * 0.5 >= scale) m *= 0.5;
  return m;
}

PixelRect snapToLevel(const PixelRect& r, double mag, std::int32_t imageWidth, std::int32_t imageHeight) {
  if (!(mag > 0) || mag > 1) return r;
  const double step = 1.0 / mag;
  const auto x0 = static_cast<std::int64_t>(std::floor(r.x / step) * step);
  const auto y0 = static_cast<std::int64_t>(std::floor(r.y / step) * step);
  // Summed as double, so x + width cannot overflow 32 bits. At mag 0.25, x 10 and width 9 snap to
  // edges 8 and 20.
  const auto x1 = static_cast<std::int64_t>(std::ceil((static_cast<double>(r.x) + r.width) / step) * step);
  const auto y1 = static_cast<std::int64_t>(std::ceil((static_cast<double>(r.y) + r.height) / step) * step);
  PixelRect out;
  const std::int64_t x = x0 >= 1 ? x0 : 0;
  const std::int64_t y = y0 >= 1 ? y0 : 0;
  out.x = static_cast<std::int32_t>(std::min<std::int64_t>(x, imageWidth));
  out.y = static_cast<std::int32_t>(std::min<std::int64_t>(y, imageHeight));
  // Subtracts the unclamped x, so a region wholly past the right edge goes negative and becomes 0.
  out.width = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(x1, imageWidth) - x));
  out.height = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(y1, imageHeight) - y));
  return out;
}

double chooseOverviewMag(std::int32_t longerSide) {
  double m = 1.0;
  if (longerSide > 2048) {
    while (longerSide * m > 2048) m *= 0.5;
  }
  return m;
}

std::int32_t composedSide(double scale, std::int32_t regionSide, double visibleSide, std::int32_t decodedSide) {
  double side = std::ceil(scale * regionSide);
  if (!(side >= 1)) side = 1;
  double bound = std::isfinite(visibleSide) && visibleSide > 0 ? std::ceil(visibleSide) + kComposeMargin : kMaxComposedSide;
  // The decoded side can raise the bound, but the cap comes last and wins. Scale 4, region 1000,
  // visible 1500, decoded 1000: side 4000, bound 1564, result 1564.
  bound = std::min(std::max(bound, static_cast<double>(decodedSide)), kMaxComposedSide);
  return static_cast<std::int32_t>(std::min(side, std::max(bound, 1.0)));
}

bool finerThanHostCopy(double mag, double hostScale) { return hostScale <= 0 || mag > hostScale; }
