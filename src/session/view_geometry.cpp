/*
 * Turns the host's view variables and floating viewports into model-space rectangles with a pixel
 * scale, and maps such rectangles to source pixels of an image. The two query functions read the
 * host into plain structs and leave the arithmetic to functions that call no host. A resulting
 * rectangle can go through projectOntoImagePlane, which gives distances along the image's sides,
 * and then computeVisiblePixelRect, which crops these to the image and rounds them to whole
 * pixels. Results are written only once they are complete, so a false return leaves the caller's
 * values alone.
 */
#include "session/view_geometry.h"

#include "plugin/host_scope.h"

#include "acadstrc.h"
#include "acdb.h"
#include "dbapserv.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "gevec3d.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// A twist at or below this many radians counts as none.
constexpr double kTwistTolerance = 1e-9;

bool allFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

bool screenViewRect(double centerX, double centerY, double viewHeight, double screenWidth, double screenHeight,
                    ViewRect& rect, double& pixelsPerUnit) {
  if (!allFinite({centerX, centerY, viewHeight, screenWidth, screenHeight})) return false;
  if (viewHeight <= 0 || screenHeight <= 0 || screenWidth <= 0) return false;
  // The width follows from the screen's aspect ratio: 1920 x 1080 pixels at a view height of 10
  // give a half width of about 8.89 and 108 pixels per unit.
  const double halfW = screenWidth / screenHeight * viewHeight * 0.5;
  const double halfH = viewHeight * 0.5;
  rect = {centerX - halfW, centerY - halfH, centerX + halfW, centerY + halfH};
  pixelsPerUnit = screenHeight / viewHeight;
  return true;
}

bool floatingViewportWindow(const FloatingViewport& viewport, const ViewRect& screen, double screenPixelsPerUnit,
                            ViewportWindow& out) {
  // The negated comparisons also turn away NaN sizes, which a plain "<= 0" would let through.
  if (viewport.number <= 1 || !(viewport.viewHeight > 0) || !(viewport.width > 0) || !(viewport.height > 0))
    return false;
  const double halfVW = viewport.width * 0.5, halfVH = viewport.height * 0.5;
  const double px = viewport.centerX, py = viewport.centerY;
  // Cuts the viewport's paper rectangle to the screen. An infinite screen rectangle works too: max
  // and min then keep the viewport's own sides.
  const double ox0 = std::max(screen.minX, px - halfVW), ox1 = std::min(screen.maxX, px + halfVW);
  const double oy0 = std::max(screen.minY, py - halfVH), oy1 = std::min(screen.maxY, py + halfVH);
  // Strict, so a viewport that merely touches the screen's edge shares no area and is turned down.
  if (!(ox1 > ox0) || !(oy1 > oy0)) return false;
  const double s = viewport.viewHeight / viewport.height;  // model units per paper unit
  const double mx = viewport.modelCenterX, my = viewport.modelCenterY;
  out.overlapArea = (ox1 - ox0) * (oy1 - oy0);
  if (std::fabs(viewport.twistAngle) > kTwistTolerance) {
    // The square that holds the whole viewport however it is turned.
    const double r = std::hypot(viewport.width, viewport.height) * 0.5 * s;
    // Under a twist, paper offsets no longer run along the model axes, so the window is not cut to
    // the screen; half the diagonal reaches the corners at every angle.
    out.window = {mx - r, my - r, mx + r, my + r};
  } else {
    // Each side's offset from the paper centre, scaled, is its offset from the model centre. With
    // s = 5, a side 2 paper units left of the centre lies 10 model units left of the model centre.
    out.window = {mx + (ox0 - px) * s, my + (oy0 - py) * s, mx + (ox1 - px) * s, my + (oy1 - py) * s};
  }
  // A viewport 10 units high showing 50 model units has s = 5, so 100 pixels per paper unit become
  // 20 per model unit.
  out.pixelsPerUnit = screenPixelsPerUnit / s;
  return true;
}

bool lookThroughFloatingViewports(const std::vector<FloatingViewport>& viewports, ViewRect& rect,
                                  double& pixelsPerUnit) {
  ViewportWindow best;
  bool found = false;
  for (const FloatingViewport& viewport : viewports) {
    ViewportWindow candidate;
    if (!floatingViewportWindow(viewport, rect, pixelsPerUnit, candidate)) continue;
    // Strictly greater: of equal overlaps the first one met wins.
    if (!(candidate.overlapArea > best.overlapArea)) continue;
    best = candidate;
    found = true;
  }
  if (!found) return false;
  // Overwritten only after the loop, because until then rect is the paper rectangle every viewport
  // is measured against.
  rect = best.window;
  pixelsPerUnit = best.pixelsPerUnit;
  return true;
}

bool floatingViewportInterior(const FloatingViewport& viewport, const ViewRect& screen, double screenPixelsPerUnit,
                              ScreenView& out) {
  // The scale is a divisor for the border inset below, so zero, NaN and infinity must be stopped
  // first.
  if (!(screenPixelsPerUnit > 0) || !std::isfinite(screenPixelsPerUnit)) return false;
  ViewportWindow seen;
  if (!floatingViewportWindow(viewport, screen, screenPixelsPerUnit, seen)) return false;
  if (std::fabs(viewport.twistAngle) > kTwistTolerance) {
    // The enclosing square is larger than the viewport and does not follow its border, so no inset
    // is taken and the view is not marked as clipped.
    out = {viewport.number, seen.window, seen.pixelsPerUnit, false};
    return true;
  }
  // A hair more than the border's pixel, so that no pixel of the border has
  // its centre inside.
  const double inset = (1.0 + 1e-6) / screenPixelsPerUnit;
  FloatingViewport inside = viewport;
  inside.width -= 2 * inset;
  inside.height -= 2 * inset;
  // Without this the smaller height would change the scale. At 100 pixels per unit, a viewport 8
  // high showing 80 shrinks to about 7.98 showing 79.8, still 10 model units per paper unit.
  inside.viewHeight = viewport.viewHeight * inside.height / viewport.height;  // the same model units per paper unit
  ViewportWindow interior;
  // A viewport no more than two pixels wide or high is all border and has no interior to draw in.
  if (!(inside.width > 0) || !(inside.height > 0) ||
      !floatingViewportWindow(inside, screen, screenPixelsPerUnit, interior))
    return false;
  out = {viewport.number, interior.window, interior.pixelsPerUnit, true};
  return true;
}

bool paperSpaceViewportActive() {
  int tilemode = -1, cvport = -1;
  return readIntegerVariable(L"TILEMODE", tilemode) && tilemode == 0 && readIntegerVariable(L"CVPORT", cvport) &&
         cvport == 1;
}

namespace {

// Appends the viewports numbered above 1 of the block `blockId`, in its entity order.
void appendFloatingViewports(AcDbObjectId blockId, std::vector<FloatingViewport>& found) {
  OpenedObject<AcDbBlockTableRecord> space(blockId, AcDb::kForRead);
  if (!space) return;
  AcDbBlockTableRecordIterator* made = nullptr;
  if (space->newIterator(made, true, true) != Acad::eOk || made == nullptr) return;
  // newIterator leaves the iterator to its caller to delete, which this does on every way out of
  // the loop.
  std::unique_ptr<AcDbBlockTableRecordIterator> iterator(made);
  for (; !iterator->done(); iterator->step(true, true)) {
    AcDbEntity* opened = nullptr;
    if (iterator->getEntity(opened, AcDb::kForRead) != Acad::eOk) continue;
    OpenedObject<AcDbEntity> entity(opened);
    const auto* viewport = AcDbViewport::cast(entity.get());
    if (viewport == nullptr || viewport->number() <= 1) continue;
    const AcGePoint3d center = viewport->centerPoint(), target = viewport->viewTarget();
    const AcGePoint2d view = viewport->viewCenter();
    // The braces fill FloatingViewport in field order; reordering its fields would silently mix up
    // these doubles.
    found.push_back({viewport->number(), center.x, center.y, viewport->width(), viewport->height(),
                     viewport->viewHeight(), view.x + target.x, view.y + target.y, viewport->twistAngle()});
  }
}

AcDbDatabase* workingDatabase() {
  AcDbHostApplicationServices* services = acdbHostApplicationServices();
  return services != nullptr ? services->workingDatabase() : nullptr;
}

}  // namespace

std::vector<FloatingViewport> readFloatingViewports() {
  std::vector<FloatingViewport> found;
  if (AcDbDatabase* database = workingDatabase()) appendFloatingViewports(database->currentSpaceId(), found);
  return found;
}

std::vector<FloatingViewport> readActiveLayoutViewports() {
  std::vector<FloatingViewport> found;
  AcDbDatabase* database = workingDatabase();
  if (database == nullptr) return found;
  // The current space is model space only while a floating viewport is active. Called with paper
  // space active, this would skip the very layout whose viewports are wanted.
  const AcDbObjectId modelSpace = database->currentSpaceId();
  AcDbBlockTable* opened = nullptr;
  if (database->getSymbolTable(opened, AcDb::kForRead) != Acad::eOk || opened == nullptr) return found;
  OpenedObject<AcDbBlockTable> table(opened);
  AcDbBlockTableIterator* made = nullptr;
  if (table->newIterator(made, true, true) != Acad::eOk || made == nullptr) return found;
  std::unique_ptr<AcDbBlockTableIterator> iterator(made);
  // Only the shown layout's viewports carry numbers above 1.
  for (; !iterator->done(); iterator->step(true, true)) {
    AcDbObjectId blockId;
    if (iterator->getRecordId(blockId) != Acad::eOk || blockId == modelSpace) continue;
    appendFloatingViewports(blockId, found);
  }
  return found;
}

namespace {

// The current view's drawing rectangle, its scale and the screen's height in
// pixels, from the host's view variables.
bool readScreenView(ViewRect& screenRect, double& screenScale, double& hPixels) {
  ResultBuffer center, size, screen;
  double cx = 0, cy = 0, h = 0, w = 0;
  if (!center.read(L"VIEWCTR") || !center.asPoint(cx, cy)) return false;
  if (!size.read(L"VIEWSIZE") || !size.asReal(h)) return false;
  if (!screen.read(L"SCREENSIZE") || !screen.asPoint(w, hPixels)) return false;
  return screenViewRect(cx, cy, h, w, hPixels, screenRect, screenScale);
}

}  // namespace

bool queryCurrentView(ViewRect& rect, double& pixelsPerUnit) {
  // Works on locals, so a failed read leaves the outputs alone. When no floating viewport
  // qualifies, the paper rectangle itself is the answer.
  ViewRect screenRect;
  double screenScale = 0, hPixels = 0;
  if (!readScreenView(screenRect, screenScale, hPixels)) return false;
  // Only a layout with its paper space active looks through a floating viewport.
  if (paperSpaceViewportActive()) lookThroughFloatingViewports(readFloatingViewports(), screenRect, screenScale);
  rect = screenRect;
  pixelsPerUnit = screenScale;
  return true;
}

bool queryScreenViews(std::vector<ScreenView>& views) {
  ViewRect screenRect;
  double screenScale = 0, hPixels = 0;
  if (!readScreenView(screenRect, screenScale, hPixels)) return false;
  int tileMode = 1;
  // An unreadable TILEMODE is treated like the model tab: one unclipped view straight from the
  // screen variables.
  if (!readIntegerVariable(L"TILEMODE", tileMode) || tileMode != 0) {
    views = {ScreenView{0, screenRect, screenScale, false}};
    return true;
  }
  int active = 1;
  // A failed CVPORT read counts as paper space being active.
  const bool insideViewport = readIntegerVariable(L"CVPORT", active) && active != 1;
  const std::vector<FloatingViewport> viewports =
      insideViewport ? readActiveLayoutViewports() : readFloatingViewports();
  ViewRect paper = screenRect;
  double paperScale = screenScale;
  if (insideViewport) {
    // Inside a floating viewport the screen variables describe that viewport
    // alone: its pixel height gives the paper's scale, and the sheet is
    // taken as wholly on screen.
    const auto found = std::find_if(viewports.begin(), viewports.end(),
                                    [active](const FloatingViewport& viewport) { return viewport.number == active; });
    // Without the active viewport's paper height no paper scale can be derived, so the view the
    // variables describe stands alone under number 0.
    if (found == viewports.end() || !(found->height > 0)) {
      views = {ScreenView{0, screenRect, screenScale, false}};
      return true;
    }
    // For 600 pixels and a paper height of 6 this is 100 pixels per paper unit, which
    // floatingViewportInterior then converts to each viewport's own model scale.
    paperScale = hPixels / found->height;
    paper = {-INFINITY, -INFINITY, INFINITY, INFINITY};
  }
  std::vector<ScreenView> found;
  for (const FloatingViewport& viewport : viewports) {
    ScreenView view;
    if (floatingViewportInterior(viewport, paper, paperScale, view)) found.push_back(view);
  }
  views = std::move(found);
  return true;
}

PlaneRect projectOntoImagePlane(double minX, double minY, double maxX, double maxY, const AcGePoint3d& origin,
                                const AcGeVector3d& u, const AcGeVector3d& v) {
  // Twice the signed area of the triangle u and v span in the XY plane, and the divisor for both
  // coordinates below; negative for a mirrored image. Z plays no part.
  const double det = u.x * v.y - u.y * v.x;
  const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
  // The NaN result needs no check by the caller before computeVisiblePixelRect, which returns
  // false for it.
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return {NAN, NAN, NAN, NAN};
  // Starts inside out, so the first corner sets all four bounds. The mapping is linear, so the
  // four corners give the extremes even for a rotated or sheared image.
  PlaneRect plane{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& [x, y] : {std::pair{minX, minY}, std::pair{maxX, minY}, std::pair{maxX, maxY}, std::pair{minX, maxY}}) {
    const double dx = x - origin.x, dy = y - origin.y;
    // Solves corner - origin = a u + b v by Cramer's rule, then scales by the side length. For
    // origin (0, 0), u = (4, 0), v = (1, 2) and corner (3, 2), det is 8, a = 0.5 and along = 2.
    const double along = (dx * v.y - dy * v.x) / det * lu;
    const double up = (u.x * dy - u.y * dx) / det * lv;
    plane.minU = std::min(plane.minU, along);
    plane.maxU = std::max(plane.maxU, along);
    plane.minV = std::min(plane.minV, up);
    plane.maxV = std::max(plane.maxV, up);
  }
  return plane;
}

bool computeVisiblePixelRect(const PlaneRect& visible, double originU, double originV, double widthUnits,
                             double heightUnits, std::int32_t imageWidth, std::int32_t imageHeight, PixelRect& out) {
  if (imageWidth < 1 || imageHeight < 1 || !(widthUnits > 0) || !(heightUnits > 0)) return false;
  // An unbounded visible side is fine (the image bounds it); a NaN is not.
  if (!allFinite({originU, originV, widthUnits, heightUnits}) || std::isnan(visible.minU) ||
      std::isnan(visible.minV) || std::isnan(visible.maxU) || std::isnan(visible.maxV))
    return false;
  const double sx = imageWidth / widthUnits;
  // Crops to the image before scaling. With 1000 pixels over 100 units from U = 0, a visible 10.25
  // to 20 gives x0 = 102.5 and x1 = 200, hence columns 102 to 199.
  const double x0 = (std::max(originU, visible.minU) - originU) * sx;
  const double x1 = (std::min(originU + widthUnits, visible.maxU) - originU) * sx;
  if (!(x0 < x1)) return false;
  // Rows count down from the image's top edge.
  const double top = originV + heightUnits, sy = imageHeight / heightUnits;
  // The largest V gives the first row. With 500 pixels over 50 units from V = 0, a visible V of 0
  // to 10 gives rows 400 to 499.
  const double y0 = (top - std::min(top, visible.maxV)) * sy;
  const double y1 = (top - std::max(originV, visible.minV)) * sy;
  if (!(y0 < y1)) return false;
  // Clamped as doubles, so that the conversions stay in range.
  const double left = std::max(0.0, std::floor(x0)), first = std::max(0.0, std::floor(y0));
  // Rounding outward keeps pixels that are only partly visible; the upper limit stops a rounding
  // error from adding a column past the last.
  const double right = std::min(static_cast<double>(imageWidth), std::ceil(x1));
  const double bottom = std::min(static_cast<double>(imageHeight), std::ceil(y1));
  const auto X0 = static_cast<std::int32_t>(left), Y0 = static_cast<std::int32_t>(first);
  const auto X1 = static_cast<std::int32_t>(right), Y1 = static_cast<std::int32_t>(bottom);
  // The right and bottom limits are exclusive, so equal limits mean no pixel, and the sizes
  // written are at least 1.
  if (X1 <= X0 || Y1 <= Y0) return false;
  out = {X0, Y0, X1 - X0, Y1 - Y0};
  return true;
}
