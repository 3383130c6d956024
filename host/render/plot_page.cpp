/*
 * Validates a plot request, then derives whole-pixel page sides, a scale and a transform centring
 * the area. The scale uses the rounded sides, so a fitted area matches the real page.
 */
#include "plot_page.h"

#include <algorithm>
#include <cmath>

namespace render {

std::optional<PageGeometry> pageGeometry(const PageRequest& r) {
  const double areaWidth = r.maxX - r.minX, areaHeight = r.maxY - r.minY;
  // Written as !(a > 0) so that NaN is refused too.
  if (!(areaWidth > 0) || !(areaHeight > 0) || !(r.paperWidthMm > 0) || !(r.paperHeightMm > 0)) return std::nullopt;
  if (r.dpi < 1 || r.dpi > 2400) return std::nullopt;
  if (!r.fit && (!(r.paperUnits > 0) || !(r.drawingUnits > 0))) return std::nullopt;
  // A 297 mm side at 100 dpi gives 1169.29, so 1169 pixels.
  const double width = std::round(r.paperWidthMm / 25.4 * r.dpi), height = std::round(r.paperHeightMm / 25.4 * r.dpi);
  if (width < 1 || height < 1 || width > kMaxPageSide || height > kMaxPageSide) return std::nullopt;
  PageGeometry page;
  page.width = static_cast<int>(width);
  page.height = static_cast<int>(height);
  // The smaller ratio keeps the whole area on the page.
  page.pixelsPerUnit = r.fit ? std::min(width / areaWidth, height / areaHeight)
                             : r.paperUnits / r.drawingUnits * (r.inches ? r.dpi : r.dpi / 25.4);
  page.transform = anchoredTransform((r.minX + r.maxX) / 2, (r.minY + r.maxY) / 2, width / 2, height / 2,
                                     page.pixelsPerUnit);
  return page;
}

}  // namespace render
