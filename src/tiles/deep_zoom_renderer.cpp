#include "tiles/deep_zoom_renderer.h"

#include "image/mrsid_image.h"
#include "plugin/host_scope.h"
#include "tiles/compose_tile.h"
#include "tiles/deep_zoom_levels.h"
#include "tiles/image_readers.h"
#include "tiles/region_tile_decoder.h"

#include "acadstrc.h"
#include "AcApDocLockmode.h"
#include "acdb.h"
#include "acdocman.h"
#include "gevec3d.h"
#include "imgdef.h"
#include "imgent.h"

#include <algorithm>
#include <cmath>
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
    : image(&sourceImage), rasterEntityId(entityId), drawable(std::make_unique<OrvelleTileDrawable>(pictures)) {
  if (decodeTile) {
    loader = std::make_unique<TileLoader>(pool, std::move(decodeTile));
  } else {
    const BlockGrid grid{kRegionBlockSide, sourceImage.m_width, sourceImage.m_height};
    readers = std::make_unique<ImageReaders>(sourceImage, pool, pool.viewThreadCount());
    loader = std::make_unique<TileLoader>(pool, regionTileDecoder(*readers), grid, DecodeCalls::Concurrent);
  }
}

DeepZoomRenderer::~DeepZoomRenderer() {
  loader.reset();
  readers.reset();
  drawable->erase();
  hideHostImage = false;
  drawnValid = false;
  applyHostImageVisibility();
  drawable.reset();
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

bool DeepZoomRenderer::detailCoversEveryViewport() const {
  // The detail covers only this view, but goes to every floating viewport of
  // a layout: those listed from paper space, or all of them from inside one
  // (an empty list there means every viewport that shows model space).
  const int listed = drawable->viewportCount();
  if (listed != 0) return listed == 1;
  int tileMode = 1;
  return !readIntegerVariable(L"TILEMODE", tileMode) || tileMode != 0;
}

bool DeepZoomRenderer::overviewCovers() const {
  // The drawable leaves the overview out beneath a faded detail picture, and
  // an overview no sharper than the host's copy must never stand in for it.
  return overviewDelivered && fade <= 0 && overviewKeySet && finerThanHostCopy(overviewKey.mag, hostScale);
}

void DeepZoomRenderer::updateView(const PixelRect& visible, double scale, const AcGePoint3d& frameOrigin,
                                  const AcGeVector3d& frameU, const AcGeVector3d& frameV, const PlaneRect& plane) {
  visiblePixels = visible;
  screenScale = scale;
  origin = frameOrigin;
  u = frameU;
  v = frameV;
  visiblePlane = plane;
  viewSet = true;
  takeBudgetDrop();
  picturesDropped = false;
  overviewDropped = false;
  composing = false;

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
  const double level = chooseLevel(scale);
  const PixelRect region = snapToLevel(visible, level, W, H);
  if (region.width <= 0 || region.height <= 0) return;

  // A moved, rotated or scaled image: the pictures on screen stand where it
  // was, so they go, and the overview is placed anew.
  const bool placed = !imageU.isZeroLength() || !imageV.isZeroLength();
  if (placed && (origin != imageOrigin || u != imageU || v != imageV)) {
    drawable->erase();
    hideHostImage = false;
    drawnValid = false;
    overviewDelivered = false;
  }
  imageOrigin = origin;
  imageU = u;
  imageV = v;

  const double fx = static_cast<double>(region.x) / W;
  const double fb = 1.0 - (static_cast<double>(region.y) + region.height) / H;
  regionOrigin = origin + u * fx + v * fb;
  regionU = u * (static_cast<double>(region.width) / W);
  regionV = v * (static_cast<double>(region.height) / H);

  const double M = u.length(), N = v.length();
  // Screen pixels per drawing unit along each axis of the image plane.
  const double pixelsPerUnitU = M > 0 ? scale * W / M : 0;
  const double pixelsPerUnitV = N > 0 ? scale * H / N : 0;
  const auto decodedSide = [level](std::int32_t side) {
    return static_cast<std::int32_t>(std::ceil(side * level));
  };
  outputWidth = composedSide(scale, region.width, (plane.maxU - plane.minU) * pixelsPerUnitU, decodedSide(region.width));
  outputHeight =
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
  const bool covers = vl >= left && right >= vr && vb >= bottom && top >= vt;
  regionPlane = {left, bottom, right, top};
  active = covers;

  determineHostScale();
  if (!overviewKeySet && W > 0 && H > 0) {
    overviewKey = {chooseOverviewMag(std::max(W, H)), 0, 0, W, H};
    overviewKeySet = true;
  }

  const bool drawnCovers = drawnValid && vl >= drawnPlane.minU && drawnPlane.maxU >= vr && vb >= drawnPlane.minV &&
                           drawnPlane.maxV >= vt;
  drawnCoversView = drawnCovers && drawnCoversView;
  if (!drawnCovers && !overviewCovers()) hideHostImage = false;

  // Where the host's copy is as sharp as the screen needs, nothing decoded
  // could show more: the host draws alone and nothing is asked for.
  const bool hiResNeeded = finerThanHostCopy(level, hostScale);
  ++generation;
  loader->beginGeneration(generation);
  if (!hiResNeeded) {
    active = false;
    drawable->erase();
    drawable->dropPictures();
    drawable->takeDroppedByBudget();
    overviewDelivered = false;
    hideHostImage = false;
    drawnValid = false;
    mainPending = false;
    mainFailed = false;
    return;
  }
  active = active || overviewCovers();
  composing = true;

  mainKey = {level, region.x, region.y, region.width, region.height};
  loader->requestRegion(mainKey);
  // An overview no sharper than the host's copy would only blur it. It is
  // decoded when no view waits for its region.
  const bool overviewUseful = overviewKeySet && finerThanHostCopy(overviewKey.mag, hostScale);
  if (overviewUseful && !overviewDelivered && overviewFailures <= kMaxFailuresPerRound)
    loader->requestInBackground(overviewKey);
  mainPending = true;
  mainFailures = 0;
  mainFailed = false;
  retryRounds = 0;

  poll();
}

void DeepZoomRenderer::hide() {
  drawable->erase();
  // Off screen, its composed pictures only hold memory; the cache keeps the
  // decoded tiles, from which a later view composes them again.
  drawable->dropPictures();
  drawable->takeDroppedByBudget();
  composing = false;
  overviewDelivered = false;
  hideHostImage = false;
  drawnValid = false;
  // Off screen: what was queued for it would only delay the images on screen.
  ++generation;
  loader->beginGeneration(generation);
  mainPending = false;
  mainFailed = false;
}

void DeepZoomRenderer::countMainFailure() {
  ++mainFailures;
  if (mainFailures > kMaxFailuresPerRound) {
    mainPending = false;
    mainFailed = true;
  } else {
    loader->requestRegion(mainKey);
  }
}

void DeepZoomRenderer::takeBudgetDrop() {
  if (!drawable->takeDroppedByBudget()) {
    if (!drawable->takeOverviewDroppedByBudget()) return;
    overviewDelivered = false;
    overviewDropped = true;
    // Without the overview, the host image stays hidden only under a detail
    // that covers the view by itself.
    if (!(drawnValid && drawnCoversView)) hideHostImage = false;
    return;
  }
  drawable->takeOverviewDroppedByBudget();  // gone with the rest
  drawable->erase();
  overviewDelivered = false;
  hideHostImage = false;
  drawnValid = false;
  picturesDropped = true;
}

void DeepZoomRenderer::poll() {
  takeBudgetDrop();
  pollOverview();
  if (!mainPending) return;

  const std::shared_ptr<const OrvelleCore::CachedTile> tile = loader->lookup(mainKey);
  if (!tile) {
    if (loader->takeFailure(mainKey)) countMainFailure();
    return;
  }
  ComposedPixels pixels = composeTile(*tile, outputWidth, outputHeight, brightness, contrast, fade);
  if (pixels.empty()) {
    // A tile that cannot be composed would stay pending for ever.
    countMainFailure();
    return;
  }
  mainPending = false;
  if (!active) return;  // the tile stays cached for a later view

  drawable->setDetailTile(std::make_shared<OrvelleTileDescriptor>(
      OrvelleTileDescriptor{std::move(pixels), outputWidth, outputHeight, regionOrigin, regionU, regionV, fade}));
  if (drawable->show()) {
    drawnCoversView = detailCoversEveryViewport();
    if (drawnCoversView || overviewCovers()) hideHostImage = true;
    drawnPlane = regionPlane;
    drawnValid = true;
  }
}

void DeepZoomRenderer::pollOverview() {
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
  drawable->setOverviewTile(std::make_shared<OrvelleTileDescriptor>(
      OrvelleTileDescriptor{std::move(pixels), tile->width, tile->height, imageOrigin, imageU, imageV, fade}));
  overviewDelivered = true;
  if (drawable->isShown()) drawable->show();
}

bool DeepZoomRenderer::retryFailed() {
  if (!mainFailed || mainPending) return false;
  if (retryRounds >= kMaxRetryRounds) return false;
  mainFailed = false;
  ++retryRounds;
  mainFailures = 0;
  loader->requestRegion(mainKey);
  mainPending = true;
  return true;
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
  const PixelRect pixels = visiblePixels;
  const PlaneRect plane = visiblePlane;
  const AcGePoint3d o = origin;
  const AcGeVector3d fu = u, fv = v;
  updateView(pixels, screenScale, o, fu, fv, plane);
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
    OpenedObject<AcDbRasterImage> entity(rasterEntityId, AcDb::kForWrite);
    if (entity) {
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
