#include "plot/plot_page.h"

#include "image/mrsid_image.h"
#include "plot/plot_detection.h"
#include "plot/plot_scale.h"
#include "plot/plot_state.h"
#include "plot/plot_tiles.h"
#include "plugin/host_scope.h"
#include "session/image_display.h"
#include "session/session_registry.h"
#include "tiles/deep_zoom_renderer.h"

#include "acadstrc.h"
#include "AcApDocLockmode.h"
#include "acdb.h"
#include "acdocman.h"
#include "acutads.h"
#include "adesk.h"
#include "dbents.h"
#include "dblayout.h"
#include "dbplotsettings.h"
#include "dbsymtb.h"
#include "imgent.h"
#include "imgvars.h"

#include <memory>

namespace {

// The floating viewports of a layout's block, in entity order. The layout's
// own paper-space viewport is number 1 while its layout is current; the
// host numbers viewports of other layouts -1, and then the layout's own is
// the block's first viewport.
std::vector<FloatingViewport> layoutViewports(const AcDbLayout& layout) {
  std::vector<FloatingViewport> found;
  OpenedObject<AcDbBlockTableRecord> block(layout.getBlockTableRecordId(), AcDb::kForRead);
  if (!block) return found;
  AcDbBlockTableRecordIterator* made = nullptr;
  if (block->newIterator(made, true, true) != Acad::eOk || made == nullptr) return found;
  std::unique_ptr<AcDbBlockTableRecordIterator> iterator(made);
  bool firstViewport = true;
  for (; !iterator->done(); iterator->step(true, true)) {
    AcDbEntity* opened = nullptr;
    if (iterator->getEntity(opened, AcDb::kForRead) != Acad::eOk) continue;
    OpenedObject<AcDbEntity> entity(opened);
    const auto* viewport = AcDbViewport::cast(entity.get());
    if (viewport == nullptr) continue;
    const bool layoutsOwn = viewport->number() == 1 || (viewport->number() < 0 && firstViewport);
    firstViewport = false;
    if (layoutsOwn) continue;
    const AcGePoint3d center = viewport->centerPoint(), target = viewport->viewTarget();
    const AcGePoint2d view = viewport->viewCenter();
    found.push_back({viewport->number(), center.x, center.y, viewport->width(), viewport->height(),
                     viewport->viewHeight(), view.x + target.x, view.y + target.y, viewport->twistAngle()});
  }
  return found;
}

// Two point variables as a rectangle with min below max on both axes.
bool variableRect(const ACHAR* low, const ACHAR* high, ViewRect& rect) {
  ResultBuffer a, b;
  ViewRect read;
  if (!a.read(low) || !a.asPoint(read.minX, read.minY) || !b.read(high) || !b.asPoint(read.maxX, read.maxY))
    return false;
  if (!(read.minX < read.maxX) || !(read.minY < read.maxY)) return false;
  rect = read;
  return true;
}

// The model tab's plotted area by the settings' plot type.
bool modelPlotArea(const AcDbPlotSettings& settings, ViewRect& area) {
  switch (settings.plotType()) {
    case AcDbPlotSettings::kExtents:
      return variableRect(L"EXTMIN", L"EXTMAX", area);
    case AcDbPlotSettings::kLimits:
      return variableRect(L"LIMMIN", L"LIMMAX", area);
    case AcDbPlotSettings::kWindow: {
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (settings.getPlotWindowArea(x0, y0, x1, y1) != Acad::eOk) return false;
      const ViewRect window{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
      if (!(window.maxX - window.minX > 0) || !(window.maxY - window.minY > 0)) return false;
      area = window;
      return true;
    }
    default: {
      double pixelsPerUnit = 0;
      return queryCurrentView(area, pixelsPerUnit);
    }
  }
}

PlotPaper paperOf(const AcDbPlotSettings& settings, bool& readable) {
  PlotPaper paper;
  readable = settings.getPlotPaperSize(paper.widthMm, paper.heightMm) == Acad::eOk;
  if (settings.getPlotPaperMargins(paper.leftMm, paper.bottomMm, paper.rightMm, paper.topMm) != Acad::eOk)
    paper.leftMm = paper.bottomMm = paper.rightMm = paper.topMm = 0;
  const AcDbPlotSettings::PlotRotation rotation = settings.plotRotation();
  paper.quarterTurn = rotation == AcDbPlotSettings::k90degrees || rotation == AcDbPlotSettings::k270degrees;
  return paper;
}

}  // namespace

void collectPlotRegions(const AcDbLayout& layout, const AcDbPlotSettings& settings, std::vector<PlotRegion>& out) {
  const bool inches = settings.plotPaperUnits() == AcDbPlotSettings::kInches;
  if (!layout.modelType()) {
    double scale = plotScale(settings);
    if (!(scale > 0)) scale = paperInchesPerUnit(1, inches);  // a layout's sheet plots at 1:1
    for (const FloatingViewport& viewport : layoutViewports(layout)) {
      PlotRegion region;
      if (viewportPlotRegion(viewport, scale, region)) out.push_back(region);
    }
    return;
  }
  ViewRect area;
  if (!modelPlotArea(settings, area)) return;
  const double scale = plotScale(settings);
  double fitted = 0;
  if (!(scale > 0)) {
    bool readable = false;
    const PlotPaper paper = paperOf(settings, readable);
    if (readable) fitted = fittedPixelsPerUnit(paper, area.maxX - area.minX, area.maxY - area.minY);
  }
  PlotRegion region;
  if (modelPlotRegion(area, scale, fitted, region)) out.push_back(region);
}

void keepImageFramesOffPage(AcDbDatabase* database) {
  PlotState& state = plotState();
  if (database == nullptr || state.savedImageFrame != -1) return;
  AcDbRasterVariables* variables = AcDbRasterVariables::openRasterVariables(AcDb::kForWrite, database);
  if (variables == nullptr) return;
  OpenedObject<AcDbRasterVariables> held(variables);
  const int frame = variables->imageFrame();
  // The setting holds for every image of the drawing: no frame, of a
  // temporary image or another, is plotted while it is in force.
  if ((frame == AcDbRasterVariables::kImageFrameAbove || frame == AcDbRasterVariables::kImageFrameBelow) &&
      variables->setImageFrame(AcDbRasterVariables::kImageFrameOnNoPlot) == Acad::eOk)
    state.savedImageFrame = frame;
}

void hideFadedSourceImage(AcDbObjectId entityId) {
  OpenedObject<AcDbRasterImage> source;
  if (source.open(entityId, AcDb::kForWrite) != Acad::eOk) return;
  // A faded image lets what lies beneath show through: its own picture
  // beneath the faded tiles would show the image twice, faded twice.
  if (source->fade() <= 0 || !source->isImageShown()) return;
  source->setShowImage(false);
  plotState().hiddenSourceImages.push_back(entityId);
}

void renderSessionsForPlot(AcApDocument& document, const std::vector<PlotRegion>& regions) {
  AcDbDatabase* database = document.database();
  // Only the plotted drawing's images: another drawing is not locked and
  // its images are not on this page.
  SessionRegistry::instance().forEachSession([&](DeepZoomSession& session) {
    if (!session.image || session.entityId.database() != database) return;
    // An image the page does not show gets no tiles (a viewport freezing its
    // layer leaves out its tiles too, which take the image's layer).
    ImageDisplay display;
    AcDbObjectId layerId;
    if (!readImageDisplay(session.entityId, session.renderer->isHostImageHidden(), display, layerId) ||
        !hostShowsImage(display))
      return;
    PlotImagePlacement placement{session.origin, session.u, session.v, session.image->m_width,
                                 session.image->m_height};
    const std::vector<PlotRequest> requests = planPlotRequests(
        placement, regions, session.renderer->hasView(), session.renderer->lastVisiblePixels());
    // The page's own regions, not the last view's fallback: then the tiles
    // cover every part of the image the page shows.
    const bool coversPage = !planPlotRequests(placement, regions, false, {}).empty();
    std::size_t planned = 0, made = 0;
    for (const PlotRequest& request : requests) {
      const PlotSourceRect rect{request.rect.x, request.rect.y, request.rect.width, request.rect.height};
      planned += planPlotTiles(rect, request.magnification, placement.width, placement.height).size();
      made += static_cast<std::size_t>(renderPlotRequest(*session.image, session.sourcePath, session.entityId, rect,
                                                         request.magnification, session.origin, session.u,
                                                         session.v));
    }
    if (coversPage && planned > 0 && made == planned) hideFadedSourceImage(session.entityId);
  });
  // Images whose deep zoom the decoder's fault turned off: their reader is
  // never entered again, so the page shows the host's copy of them, and says so.
  SessionRegistry::instance().forEachSessionOff([&](DeepZoomSession& session) {
    if (!session.image || session.entityId.database() != database) return;
    const PlotImagePlacement placement{session.origin, session.u, session.v, session.image->m_width,
                                       session.image->m_height};
    if (planPlotRequests(placement, regions, false, {}).empty()) return;  // not on this page
    acutPrintf(L"\nVeltrane: the plot tiles of %ls were not made (the decoder failed on it earlier); the page shows "
               L"the drawing's own lower-resolution image there.",
               session.sourcePath.c_str());
  });
  if (hasTemporaryPlotImages()) keepImageFramesOffPage(database);
}

void renderPlotPage(AcDbObjectId layoutId, const AcDbPlotSettings* settings) noexcept {
  try {
    if (!plotState().plotRenderArmed || !SessionRegistry::instance().hasSessions()) return;
    AcApDocManager* manager = acDocManagerPtr();
    if (manager == nullptr) return;
    AcApDocument* document = manager->curDocument();
    if (document == nullptr || layoutId.database() != document->database()) return;
    DocumentLock lock(document, AcAp::kWrite);
    if (!lock.locked()) return;
    if (hasTemporaryPlotImages()) {  // an earlier page's leftovers go first
      removeTemporaryPlotImages();
      restoreImageFrame(document->database());
    }
    std::vector<PlotRegion> regions;
    {
      OpenedObject<AcDbLayout> layout(layoutId, AcDb::kForRead);
      if (layout) {
        collectPlotRegions(*layout, settings != nullptr ? *settings : *layout, regions);
        if (regions.empty() && settings != nullptr) collectPlotRegions(*layout, *layout, regions);
      }
    }
    renderSessionsForPlot(*document, regions);
  } catch (...) {
    // The page then shows the host's own images; the lock went with its holder.
  }
}
