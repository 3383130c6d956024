#include "tiles/deep_zoom_renderer.h"

#include "image/mrsid_image.h"
#include "plugin/host_scope.h"
#include "plugin/undo_recording_off.h"
#include "tiles/compose_tile.h"
#include "tiles/deep_zoom_levels.h"
#include "tiles/image_readers.h"
#include "tiles/picture_crop.h"
#include "tiles/region_tile_decoder.h"

#include "acadstrc.h"
#include "AcApDocLockmode.h"
#include "acdb.h"
#include "acdocman.h"
#include "gevec3d.h"
#include "imgdef.h"
#include "imgent.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr std::int32_t kMaxFailuresPerRound = 2;  // a third failure gives the round up
constexpr std::int32_t kMaxRetryRounds = 3;       // further rounds a view may start
// Sweeps that may fail to apply a host-visibility wish (a refused lock, an
// entity another command holds open) before the wish is dropped, so that the
// refresh timer comes to rest: about three seconds at 150 ms a sweep.
constexpr std::int32_t kMaxVisibilityFailures = 20;
// Regions are copied together from blocks of this many decoded pixels a
// side: a pan by a tenth of a screen decodes a column of blocks now and then
// instead of the whole region each time. 1 MiB a block.
constexpr std::int32_t kRegionBlockSide = 512;

}  // namespace

DeepZoomRenderer::DeepZoomRenderer(MrSIDImage& sourceImage, DecodePool& pool, AcDbObjectId entityId,
                                   TileDecodeFn decodeTile, PictureBudget& pictures)
    : image(&sourceImage), rasterEntityId(entityId), pictureBudget(&pictures) {
  views.push_back(makeView(0, false));
  if (decodeTile) {
    loader = std::make_unique<TileLoader>(pool, std::move(decodeTile));
  } else {
    const BlockGrid grid{kRegionBlockSide, sourceImage.m_width, sourceImage.m_height};
    readers = std::make_unique<ImageReaders>(sourceImage, pool, pool.viewThreadCount());
    loader = std::make_unique<TileLoader>(pool, TileDecodeFn{}, grid, DecodeCalls::Concurrent,
                                          regionTileDecoderInto(*readers));
  }
}

DeepZoomRenderer::~DeepZoomRenderer() {
  loader.reset();
  readers.reset();
  for (DetailView& view : views) {
    view.drawable->erase();
    view.drawnValid = false;
  }
  hideHostImage = false;
  applyHostImageVisibility();
  views.clear();
}

DeepZoomRenderer::DetailView DeepZoomRenderer::makeView(int viewport, bool clipped) const {
  DetailView view;
  view.viewport = viewport;
  view.clipped = clipped;
  view.drawable = std::make_unique<OrvelleTileDrawable>(*pictureBudget);
  view.drawable->keepToViewport(viewport);
  view.drawable->setImageLayer(imageLayer);
  view.drawable->setClipPolygon(clipPolygon);
  view.drawable->setEntitiesAbove(entitiesAbove);
  return view;
}

void DeepZoomRenderer::setImageLayer(AcDbObjectId layerId) {
  imageLayer = layerId;
  for (DetailView& view : views) view.drawable->setImageLayer(layerId);
}

void DeepZoomRenderer::setClipPolygon(std::vector<ClipPoint> polygon) {
  clipPolygon = std::move(polygon);
  for (DetailView& view : views) view.drawable->setClipPolygon(clipPolygon);
}

void DeepZoomRenderer::setEntitiesAbove(std::vector<AcDbObjectId> ids) {
  entitiesAbove = std::move(ids);
  for (DetailView& view : views) view.drawable->setEntitiesAbove(entitiesAbove);
}

bool DeepZoomRenderer::readEntityAdjustments(std::int32_t& b, std::int32_t& c, std::int32_t& f) const {
  if (rasterEntityId.isNull()) return false;
  OpenedObject<AcDbRasterImage> entity(rasterEntityId, AcDb::kForRead);
  if (!entity) return false;
  b = entity->brightness();
  c = entity->contrast();
  f = entity->fade();
  return true;
}

void DeepZoomRenderer::determineHostScale() {
  if (hostScale >= 0) return;
  hostScale = 0;
  if (rasterEntityId.isNull() || image->m_width <= 0) return;
  AcDbObjectId definitionId;
  {
    OpenedObject<AcDbRasterImage> entity(rasterEntityId, AcDb::kForRead);
    if (!entity) return;
    definitionId = entity->imageDefId();
  }
  OpenedObject<AcDbRasterImageDef> definition(definitionId, AcDb::kForRead);
  if (!definition) return;
  const double hostWidth = definition->size().x;
  if (hostWidth > 0) hostScale = hostWidth / image->m_width;
}

void DeepZoomRenderer::takeAdjustments(std::int32_t& b, std::int32_t& c, std::int32_t& f) {
  if (pendingSet) {
    b = pendingBrightness;
    c = pendingContrast;
    f = pendingFade;
    pendingSet = false;
  } else {
    readEntityAdjustments(b, c, f);
  }
}

bool DeepZoomRenderer::detailCoversEveryViewport(const DetailView& view) const {
  // The detail covers only this view, but goes to every floating viewport of
  // a layout: those listed from paper space, or all of them from inside one
  // (an empty list there means every viewport that shows model space).
  const int listed = view.drawable->viewportCount();
  if (listed != 0) return listed == 1;
  int tileMode = 1;
  return !readIntegerVariable(L"TILEMODE", tileMode) || tileMode != 0;
}

bool DeepZoomRenderer::everyViewCovered() const {
  return std::all_of(views.begin(), views.end(),
                     [](const DetailView& view) { return view.drawnValid && view.drawnCoversView; });
}

const DeepZoomRenderer::DetailView* DeepZoomRenderer::overviewHolder() const {
  return views.size() == 1 && views.front().viewport == 0 && !views.front().clipped ? &views.front() : nullptr;
}

bool DeepZoomRenderer::overviewCovers() const {
  // The drawable leaves the overview out beneath a faded detail picture, and
  // an overview no sharper than the host's copy must never stand in for it.
  return overviewHolder() != nullptr && overviewDelivered && fade <= 0 && overviewKeySet &&
         finerThanHostCopy(overviewKey.mag, hostScale);
}

bool DeepZoomRenderer::hostVisibilityPending() const {
  if (hideHostImage != hostImageHidden) return true;
  if (!hostImageHidden) return false;
  return std::any_of(views.begin(), views.end(), [](const DetailView& view) {
    return view.drawable->wasDroppedByBudget() || view.drawable->wasOverviewDroppedByBudget();
  });
}

bool DeepZoomRenderer::isAwaitingTile() const {
  return std::any_of(views.begin(), views.end(), [](const DetailView& view) { return view.mainPending; });
}

bool DeepZoomRenderer::hasGivenUpRegion() const {
  return std::any_of(views.begin(), views.end(), [](const DetailView& view) { return view.mainFailed; });
}

PixelRect DeepZoomRenderer::lastVisiblePixels() const {
  if (lastViews.empty()) return {};
  std::int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const ImageView& view : lastViews) {
    x0 = std::min<std::int64_t>(x0, view.pixels.x);
    y0 = std::min<std::int64_t>(y0, view.pixels.y);
    x1 = std::max<std::int64_t>(x1, static_cast<std::int64_t>(view.pixels.x) + view.pixels.width);
    y1 = std::max<std::int64_t>(y1, static_cast<std::int64_t>(view.pixels.y) + view.pixels.height);
  }
  return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
          static_cast<std::int32_t>(y1 - y0)};
}

const OrvelleTileDrawable* DeepZoomRenderer::viewportDrawable(int number) const {
  for (const DetailView& view : views)
    if (view.viewport == number) return view.drawable.get();
  return nullptr;
}

void DeepZoomRenderer::updateView(const PixelRect& visible, double scale, const AcGePoint3d& frameOrigin,
                                  const AcGeVector3d& frameU, const AcGeVector3d& frameV, const PlaneRect& plane) {
  updateViews(frameOrigin, frameU, frameV, {ImageView{0, visible, scale, plane, false}});
}

void DeepZoomRenderer::updateViews(const AcGePoint3d& frameOrigin, const AcGeVector3d& frameU,
                                   const AcGeVector3d& frameV, const std::vector<ImageView>& inputs) {
  if (inputs.empty()) return hide();
  // A copy first: refreshAdjustments hands in lastViews itself.
  std::vector<ImageView> given = inputs;
  origin = frameOrigin;
  u = frameU;
  v = frameV;
  viewSet = true;
  takeBudgetDrop();
  picturesDropped = false;
  overviewDropped = false;
  composing = false;

  // The views now shown, each keeping what it showed when its viewport
  // showed the image before; a viewport gone takes its pictures along.
  {
    std::vector<DetailView> kept;
    kept.reserve(given.size());
    for (const ImageView& input : given) {
      auto found = std::find_if(views.begin(), views.end(), [&](const DetailView& view) {
        return view.drawable && view.viewport == input.viewport && view.clipped == input.clipped;
      });
      if (found != views.end()) {
        kept.push_back(std::move(*found));
      } else {
        kept.push_back(makeView(input.viewport, input.clipped));
      }
    }
    for (DetailView& gone : views) {
      if (!gone.drawable) continue;  // moved into kept
      gone.drawable->erase();
      gone.drawable->dropPictures();
      gone.drawable->takeDroppedByBudget();
    }
    views = std::move(kept);
  }
  // The overview lives in the model tab's one view, and goes with it.
  if (overviewHolder() == nullptr) overviewDelivered = false;
  lastViews = std::move(given);

  std::int32_t b = brightness, c = contrast, f = fade;
  takeAdjustments(b, c, f);
  if (b != brightness || c != contrast || f != fade) {
    overviewDelivered = false;
    overviewFailures = 0;
  }
  brightness = b;
  contrast = c;
  fade = f;

  const std::int32_t W = image->m_width, H = image->m_height;
  bool anyRegion = false;
  for (const ImageView& input : lastViews) {
    const PixelRect region = snapToLevel(input.pixels, chooseLevel(input.scale), W, H);
    anyRegion = anyRegion || (region.width > 0 && region.height > 0);
  }
  if (!anyRegion) return;

  // A moved, rotated or scaled image: the pictures on screen stand where it
  // was, so they go, and the overview is placed anew.
  const bool placed = !imageU.isZeroLength() || !imageV.isZeroLength();
  if (placed && (origin != imageOrigin || u != imageU || v != imageV)) {
    for (DetailView& view : views) {
      view.drawable->erase();
      view.drawnValid = false;
    }
    hideHostImage = false;
    overviewDelivered = false;
  }
  imageOrigin = origin;
  imageU = u;
  imageV = v;

  determineHostScale();
  if (!overviewKeySet && W > 0 && H > 0) {
    overviewKey = {chooseOverviewMag(std::max(W, H)), 0, 0, W, H};
    overviewKeySet = true;
  }

  ++generation;
  loader->beginGeneration(generation);
  for (std::size_t k = 0; k < views.size(); ++k) placeRegion(views[k], lastViews[k]);

  // An overview no sharper than the host's copy would only blur it. It is
  // decoded when no view waits for its region.
  const bool overviewUseful =
      overviewHolder() != nullptr && overviewKeySet && finerThanHostCopy(overviewKey.mag, hostScale);
  if (composing && overviewUseful && !overviewDelivered && overviewFailures <= kMaxFailuresPerRound)
    loader->requestInBackground(overviewKey);

  poll();
}

void DeepZoomRenderer::placeRegion(DetailView& view, const ImageView& input) {
  const std::int32_t W = image->m_width, H = image->m_height;
  const double scale = input.scale;
  const PlaneRect& plane = input.plane;
  view.visiblePixels = input.pixels;
  view.visiblePlane = plane;
  const double level = chooseLevel(scale);
  const PixelRect region = snapToLevel(input.pixels, level, W, H);
  if (region.width <= 0 || region.height <= 0) {
    // What this view shows stays, and so does its request, which the new
    // generation dropped.
    if (view.mainPending) loader->requestRegion(view.mainKey);
    return;
  }

  const double fx = static_cast<double>(region.x) / W;
  const double fb = 1.0 - (static_cast<double>(region.y) + region.height) / H;
  view.regionOrigin = origin + u * fx + v * fb;
  view.regionU = u * (static_cast<double>(region.width) / W);
  view.regionV = v * (static_cast<double>(region.height) / H);

  const double M = u.length(), N = v.length();
  // Screen pixels per drawing unit along each axis of the image plane.
  const double pixelsPerUnitU = M > 0 ? scale * W / M : 0;
  const double pixelsPerUnitV = N > 0 ? scale * H / N : 0;
  const auto decodedSide = [level](std::int32_t side) {
    return static_cast<std::int32_t>(std::ceil(side * level));
  };
  view.outputWidth =
      composedSide(scale, region.width, (plane.maxU - plane.minU) * pixelsPerUnitU, decodedSide(region.width));
  view.outputHeight =
      composedSide(scale, region.height, (plane.maxV - plane.minV) * pixelsPerUnitV, decodedSide(region.height));

  const double margin = 2.0 / (scale * W / M);
  const double left = M * region.x / W;
  const double right = M * (static_cast<double>(region.x) + region.width) / W;
  const double bottom = N * fb;
  const double top = N * (1.0 - static_cast<double>(region.y) / H);
  const double vl = std::max(0.0, plane.minU) + margin;
  const double vr = std::min(M, plane.maxU) - margin;
  const double vb = std::max(0.0, plane.minV) + margin;
  const double vt = std::min(N, plane.maxV) - margin;
  view.regionPlane = {left, bottom, right, top};
  view.active = vl >= left && right >= vr && vb >= bottom && top >= vt;

  const PlaneRect& drawn = view.drawnPlane;
  const bool drawnCovers =
      view.drawnValid && vl >= drawn.minU && drawn.maxU >= vr && vb >= drawn.minV && drawn.maxV >= vt;
  view.drawnCoversView = drawnCovers && view.drawnCoversView;
  if (!drawnCovers && !overviewCovers()) hideHostImage = false;

  // Where the host's copy is as sharp as the screen needs, nothing decoded
  // could show more: the host draws alone and nothing is asked for.
  if (!finerThanHostCopy(level, hostScale)) {
    view.active = false;
    view.drawable->erase();
    view.drawable->dropPictures();
    view.drawable->takeDroppedByBudget();
    if (&view == overviewHolder()) overviewDelivered = false;
    hideHostImage = false;
    view.drawnValid = false;
    view.mainPending = false;
    view.mainFailed = false;
    return;
  }
  view.active = view.active || overviewCovers();
  composing = true;

  view.mainKey = {level, region.x, region.y, region.width, region.height};
  loader->requestRegion(view.mainKey);
  view.mainPending = true;
  view.mainFailures = 0;
  view.mainFailed = false;
  view.retryRounds = 0;
}

void DeepZoomRenderer::hide() {
  for (DetailView& view : views) {
    view.drawable->erase();
    // Off screen, its composed pictures only hold memory; the cache keeps the
    // decoded tiles, from which a later view composes them again.
    view.drawable->dropPictures();
    view.drawable->takeDroppedByBudget();
    view.drawnValid = false;
    view.mainPending = false;
    view.mainFailed = false;
  }
  composing = false;
  overviewDelivered = false;
  hideHostImage = false;
  // Off screen: what was queued for it would only delay the images on screen.
  ++generation;
  loader->beginGeneration(generation);
}

void DeepZoomRenderer::countMainFailure(DetailView& view) {
  ++view.mainFailures;
  if (view.mainFailures > kMaxFailuresPerRound) {
    view.mainPending = false;
    view.mainFailed = true;
  } else {
    loader->requestRegion(view.mainKey);
  }
}

void DeepZoomRenderer::takeBudgetDrop() {
  for (DetailView& view : views) {
    if (!view.drawable->takeDroppedByBudget()) {
      if (!view.drawable->takeOverviewDroppedByBudget()) continue;
      overviewDelivered = false;
      overviewDropped = true;
      // Without the overview, the host image stays hidden only under
      // details that cover every view by themselves.
      if (!everyViewCovered()) hideHostImage = false;
      continue;
    }
    view.drawable->takeOverviewDroppedByBudget();  // gone with the rest
    view.drawable->erase();
    if (&view == overviewHolder()) overviewDelivered = false;
    hideHostImage = false;
    view.drawnValid = false;
    picturesDropped = true;
  }
}

void DeepZoomRenderer::poll() {
  takeBudgetDrop();
  pollOverview();
  for (DetailView& view : views) pollView(view);
}

void DeepZoomRenderer::pollView(DetailView& view) {
  if (!view.mainPending) return;
  const std::shared_ptr<const OrvelleCore::CachedTile> tile = loader->lookup(view.mainKey);
  if (!tile) {
    if (loader->takeFailure(view.mainKey)) countMainFailure(view);
    return;
  }
  ComposedPixels pixels = composeTile(*tile, view.outputWidth, view.outputHeight, brightness, contrast, fade);
  if (pixels.empty()) {
    // A tile that cannot be composed would stay pending for ever.
    countMainFailure(view);
    return;
  }
  view.mainPending = false;
  if (!view.active) return;  // the tile stays cached for a later view

  std::int32_t width = view.outputWidth, height = view.outputHeight;
  AcGePoint3d position = view.regionOrigin;
  AcGeVector3d across = view.regionU, up = view.regionV;
  PlaneRect drawn = view.regionPlane;
  if (view.clipped) {
    // Only what lies inside the viewport: the host would draw the rest over its border.
    const PictureCrop crop = cropToPlane(width, height, view.regionPlane, view.visiblePlane);
    if (crop.width <= 0 || crop.height <= 0) return;
    if (crop.width != width || crop.height != height) {
      pixels = copyCrop(pixels, width, crop);
      if (pixels.empty()) return;
      const double cellU = (view.regionPlane.maxU - view.regionPlane.minU) / width;
      const double cellV = (view.regionPlane.maxV - view.regionPlane.minV) / height;
      position = view.regionOrigin + view.regionU * (static_cast<double>(crop.column) / width) +
                 view.regionV * (static_cast<double>(crop.row) / height);
      across = view.regionU * (static_cast<double>(crop.width) / width);
      up = view.regionV * (static_cast<double>(crop.height) / height);
      drawn = {view.regionPlane.minU + cellU * crop.column, view.regionPlane.minV + cellV * crop.row,
               view.regionPlane.minU + cellU * (crop.column + crop.width),
               view.regionPlane.minV + cellV * (crop.row + crop.height)};
      width = crop.width;
      height = crop.height;
    }
  }
  view.drawable->setDetailTile(std::make_shared<OrvelleTileDescriptor>(
      OrvelleTileDescriptor{std::move(pixels), width, height, position, across, up, fade}));
  if (view.drawable->show()) {
    view.drawnCoversView = detailCoversEveryViewport(view);
    view.drawnPlane = drawn;
    view.drawnValid = true;
    if (everyViewCovered() || overviewCovers()) hideHostImage = true;
  }
}

void DeepZoomRenderer::pollOverview() {
  const DetailView* holder = overviewHolder();
  if (holder == nullptr) return;  // a layout: no picture may cross a viewport's border
  // Composed again at the next view only: pictures on screen that pass the
  // budget would otherwise take each other's place at every poll.
  if (picturesDropped || overviewDropped) return;
  // An overview decoded for a view that has gone would hold its pixels for
  // nothing: an image off screen, or one the host's copy serves now.
  if (!composing) return;
  if (overviewDelivered || !overviewKeySet || overviewFailures > kMaxFailuresPerRound) return;
  if (!finerThanHostCopy(overviewKey.mag, hostScale)) return;  // never asked for
  const std::shared_ptr<const OrvelleCore::CachedTile> tile = loader->lookup(overviewKey);
  if (!tile) {
    if (loader->takeFailure(overviewKey)) {
      ++overviewFailures;
      if (overviewFailures <= kMaxFailuresPerRound) loader->requestInBackground(overviewKey);
    }
    return;
  }
  ComposedPixels pixels = composeTile(*tile, tile->width, tile->height, brightness, contrast, fade);
  if (pixels.empty()) {
    ++overviewFailures;
    return;
  }
  OrvelleTileDrawable& drawable = *holder->drawable;
  drawable.setOverviewTile(std::make_shared<OrvelleTileDescriptor>(
      OrvelleTileDescriptor{std::move(pixels), tile->width, tile->height, imageOrigin, imageU, imageV, fade}));
  overviewDelivered = true;
  if (drawable.isShown()) drawable.show();
}

bool DeepZoomRenderer::retryFailed() {
  bool started = false;
  for (DetailView& view : views) {
    if (!view.mainFailed || view.mainPending) continue;
    if (view.retryRounds >= kMaxRetryRounds) continue;
    view.mainFailed = false;
    ++view.retryRounds;
    view.mainFailures = 0;
    loader->requestRegion(view.mainKey);
    view.mainPending = true;
    started = true;
  }
  return started;
}

void DeepZoomRenderer::setPendingAdjustments(std::int32_t b, std::int32_t c, std::int32_t f) {
  pendingBrightness = b;
  pendingContrast = c;
  pendingFade = f;
  pendingSet = true;
}

bool DeepZoomRenderer::refreshAdjustments() {
  if (!viewSet) return false;
  std::int32_t b = brightness, c = contrast, f = fade;
  takeAdjustments(b, c, f);
  if (b == brightness && c == contrast && f == fade) return false;
  brightness = pendingBrightness = b;
  contrast = pendingContrast = c;
  fade = pendingFade = f;
  pendingSet = true;
  overviewDelivered = false;
  overviewFailures = 0;
  const std::vector<ImageView> again = lastViews;
  const AcGePoint3d o = origin;
  const AcGeVector3d fu = u, fv = v;
  updateViews(o, fu, fv, again);
  return true;
}

void DeepZoomRenderer::applyHostImageVisibility() {
  takeBudgetDrop();
  if (hideHostImage == hostImageHidden || rasterEntityId.isNull()) return;
  AcDbDatabase* const database = rasterEntityId.database();
  if (database == nullptr) return;
  AcApDocManager* const manager = acDocManagerPtr();
  if (manager == nullptr) return;
  AcApDocument* const document = manager->document(database);
  if (document == nullptr) return;
  DocumentLock lock(document, AcAp::kWrite);
  if (lock.locked()) {
    // Deep zoom's own switching is no step the user could undo.
    const UndoRecordingOff noUndo(database);
    OpenedObject<AcDbRasterImage> entity(rasterEntityId, AcDb::kForWrite);
    if (entity && hideHostImage && (!entity->isImageShown() || !entity->isSetDisplayOpt(AcDbRasterImage::kShow))) {
      // The user switched the image off: the host shows none of it, nor does deep zoom.
      entity.close();
      hide();
    } else if (entity) {
      entity->setShowImage(!hideHostImage);
      hostImageHidden = hideHostImage;
    } else if (entity.status() == Acad::eNullObjectId || entity.status() == Acad::eWasErased) {
      hostImageHidden = hideHostImage;  // the entity is gone: nothing is left to do
    }
  }
  if (hideHostImage == hostImageHidden) {
    visibilityFailures = 0;
  } else if (++visibilityFailures >= kMaxVisibilityFailures) {
    hideHostImage = hostImageHidden;  // give the wish up; the next shown tile asks again
    visibilityFailures = 0;
  }
}

void DeepZoomRenderer::showHostImageNow() {
  if (!hostImageHidden) return;
  const bool wish = hideHostImage;
  hideHostImage = false;
  applyHostImageVisibility();
  hideHostImage = wish;
}

void DeepZoomRenderer::detachEntity() {
  hideHostImage = hostImageHidden;
  rasterEntityId.setNull();
}
