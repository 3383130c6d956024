/*
 * Turns what a page shows into requests for one image's pixels. Viewports and model areas first
 * become drawing rectangles with a density in output pixels per drawing unit; planPlotRequests
 * then projects each rectangle onto the image plane, cuts it to source pixels and divides the two
 * densities into a magnification. Sizes are tested as !(x > 0), which turns NaN away as well as
 * zero and negatives.
 */
#include "plot/plot_regions.h"

#include <algorithm>
#include <cmath>

namespace {

// Twists at most this small (radians) count as none.
constexpr double kNoTwist = 1e-9;

// The image-plane rectangle of a region: its corners seen along the image's axes.
PlaneRect projectRegion(const PlotRegion& region, const PlotImagePlacement& image) {
  return projectOntoImagePlane(region.minX, region.minY, region.maxX, region.maxY, image.origin, image.u, image.v);
}

}  // namespace

double paperInchesPerUnit(double ratio, bool inches) {
  if (!(ratio > 0) || !std::isfinite(ratio)) return 0;
  return inches ? ratio : ratio * kInchesPerMillimetre;
}

bool viewportPlotRegion(const FloatingViewport& viewport, double paperInchesPerUnit, PlotRegion& out) {
  if (viewport.number == 1 || !(viewport.viewHeight > 0) || !(viewport.width > 0) || !(viewport.height > 0) ||
      !(paperInchesPerUnit > 0))
    return false;
  // The view's width follows the viewport's proportions: 200 x 100 on paper with a view height of
  // 50 shows 100 drawing units across.
  const double modelWidth = viewport.width * viewport.viewHeight / viewport.height;
  double halfWidth = modelWidth / 2, halfHeight = viewport.viewHeight / 2;
  // Half the diagonal reaches the view's corners at whatever angle it is turned: a 40 x 30 view
  // gives 25 each way.
  if (std::abs(viewport.twistAngle) > kNoTwist) halfWidth = halfHeight = std::hypot(modelWidth, viewport.viewHeight) / 2;
  PlotRegion region;
  region.minX = viewport.modelCenterX - halfWidth;
  region.maxX = viewport.modelCenterX + halfWidth;
  region.minY = viewport.modelCenterY - halfHeight;
  region.maxY = viewport.modelCenterY + halfHeight;
  // A viewport 10 paper units high showing 100 drawing units, at 1 inch per paper unit, gives 10 /
  // 100 * 1 * 1200 = 120.
  region.pixelsPerUnit = viewport.height / viewport.viewHeight * paperInchesPerUnit * kPlotDotsPerInch;
  if (!(region.pixelsPerUnit > 0) || !std::isfinite(region.pixelsPerUnit)) return false;
  out = region;
  return true;
}

double fittedPixelsPerUnit(const PlotPaper& paper, double width, double height) {
  double printableWidth = (paper.widthMm - paper.leftMm - paper.rightMm) * kInchesPerMillimetre;
  double printableHeight = (paper.heightMm - paper.bottomMm - paper.topMm) * kInchesPerMillimetre;
  // Swapped only after the margins are off, because they belong to the sides of the unturned
  // paper.
  if (paper.quarterTurn) std::swap(printableWidth, printableHeight);
  if (!(printableWidth > 0) || !(printableHeight > 0) || !(width > 0) || !(height > 0)) return 0;
  // The smaller ratio wins, so the area fits on both axes.
  return std::min(printableHeight / height, printableWidth / width) * kPlotDotsPerInch;
}

bool modelPlotRegion(const ViewRect& area, double paperInchesPerUnit, double fittedPixelsPerUnit, PlotRegion& out) {
  const double width = area.maxX - area.minX, height = area.maxY - area.minY;
  if (!(width > 0) || !(height > 0)) return false;
  double pixelsPerUnit = 0;
  if (paperInchesPerUnit > 0) {
    pixelsPerUnit = paperInchesPerUnit * kPlotDotsPerInch;
  } else {
    // A fitted value of 0 leaves the minimum alone: a longer side of 100 units gives 576 pixels
    // per unit.
    pixelsPerUnit = std::max(fittedPixelsPerUnit > 0 ? fittedPixelsPerUnit : 0.0,
                             kFittedPlotMinimumPixels / std::max(width, height));
  }
  if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) return false;
  out = {area.minX, area.minY, area.maxX, area.maxY, pixelsPerUnit};
  return true;
}

double plotOutputPixels(const std::vector<PlotRequest>& requests) {
  double total = 0;
  for (const PlotRequest& request : requests)
    total += static_cast<double>(request.rect.width) * request.rect.height * request.magnification *
             request.magnification;
  return total;
}

std::vector<PlotRequest> planPlotRequests(const PlotImagePlacement& image, const std::vector<PlotRegion>& regions,
                                          bool hasView, const PixelRect& lastVisible) {
  std::vector<PlotRequest> requests;
  const double lu = image.u.length(), lv = image.v.length();
  if (!(lu > 0) || !(lv > 0) || image.width <= 0 || image.height <= 0) return requests;
  const double pixelsPerUnit = image.width / lu;  // source pixels per drawing unit
  for (const PlotRegion& region : regions) {
    PixelRect rect;
    if (!computeVisiblePixelRect(projectRegion(region, image), 0, 0, lu, lv, image.width, image.height, rect))
      continue;  // the region misses the image
    // With 1000 source pixels over 10 units, the image has 100 per unit: a region at 50 asks for
    // 0.5, one at 120 is held at 1.
    requests.push_back({rect, std::min(region.pixelsPerUnit / pixelsPerUnit, 1.0)});
  }
  // What the screen last showed stands in only for a page that gave no
  // region at all; regions that all miss the image put none of it on the page.
  if (regions.empty() && hasView && lastVisible.width > 0 && lastVisible.height > 0) {
    const double longSide = std::max(lastVisible.width, lastVisible.height);
    requests.push_back({lastVisible, std::min(kPlotFallbackLongSide / longSide, 1.0)});
  }
  const double total = plotOutputPixels(requests);
  if (total > kPlotPixelBudget) {
    // Output pixels grow with the square of the magnification, hence the root: a total of 6.4e9 is
    // four times the budget and halves each magnification.
    const double k = std::sqrt(kPlotPixelBudget / total);
    for (PlotRequest& request : requests) request.magnification *= k;
  }
  return requests;
}
