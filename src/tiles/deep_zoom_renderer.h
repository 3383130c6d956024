// DeepZoomRenderer: sharp detail of one image over the host's own, reduced
// copy of it.
//
// For every view it picks a decode magnification no coarser than the screen
// needs, asks its loader for the visible region snapped to that
// magnification's grid (and once for a whole-image overview), composes what
// arrives with the entity's brightness, contrast and fade, hands the picture
// to its drawable, and asks for the host's image to be hidden while detail
// covers the view.
//
// Thread safety: every operation runs on the host's main thread and the
// renderer holds no lock; it reaches the cache only through the loader's
// locked operations, and the pool's threads only read `image`.
#pragma once

#include "session/view_geometry.h"
#include "tiles/cache_key.h"
#include "tiles/decode_pool.h"
#include "tiles/picture_budget.h"
#include "tiles/tile_decode_fn.h"
#include "tiles/tile_drawable.h"
#include "tiles/tile_loader.h"

#include "dbid.h"
#include "gept2d.h"
#include "gept3d.h"
#include "gevec3d.h"

#include <cstdint>
#include <memory>

class ImageReaders;
class MrSIDImage;

class DeepZoomRenderer {
 public:
  // Decodes `image`, which must outlive the renderer, on `pool`'s threads
  // into its cache; throws std::system_error if the pool's threads cannot
  // start. `decodeTile` replaces the image's own decode (tests) and is asked
  // for whole regions; empty means the image's, which copies each region
  // together from blocks of its level and decodes only the blocks not cached,
  // in pieces on the pool's view threads, through further readers of the file.
  // Its composed pictures count against `pictures`, which must outlive it.
  DeepZoomRenderer(MrSIDImage& image, DecodePool& pool, AcDbObjectId rasterEntityId, TileDecodeFn decodeTile = {},
                   PictureBudget& pictures = PictureBudget::shared());
  // Drops its requests and waits for its decode in progress, erases the
  // drawable and shows the host image again if deep zoom hid it (unless detached).
  ~DeepZoomRenderer();
  DeepZoomRenderer(const DeepZoomRenderer&) = delete;
  DeepZoomRenderer& operator=(const DeepZoomRenderer&) = delete;

  // A new view: visible source pixels, screen pixels per source pixel, the
  // image frame and the visible part of the drawing in plane coordinates.
  void updateView(const PixelRect& visible, double scale, const AcGePoint3d& origin, const AcGeVector3d& u,
                  const AcGeVector3d& v, const PlaneRect& visiblePlane);
  // Takes the pictures off the screen and lets the host draw its own image.
  void hide();
  // Shows tiles that have arrived; collects failures.
  void poll();
  void setPendingAdjustments(std::int32_t brightness, std::int32_t contrast, std::int32_t fade);
  // The adjustments its pictures are composed with are these.
  bool composesWith(std::int32_t b, std::int32_t c, std::int32_t f) const {
    return b == brightness && c == contrast && f == fade;
  }
  // True when the adjustments changed and the view was run again.
  bool refreshAdjustments();
  // True when a new round of decodes of a region given up on was started.
  bool retryFailed();
  // Makes the entity's show-image setting follow the wish, under a write lock.
  void applyHostImageVisibility();
  // Shows the host image for a plot while keeping the wish to hide it.
  void showHostImageNow();
  // Never touches the entity again.
  void detachEntity();

  bool hostVisibilityPending() const {
    return hideHostImage != hostImageHidden ||
           (hostImageHidden && (drawable->wasDroppedByBudget() || drawable->wasOverviewDroppedByBudget()));
  }
  bool isAwaitingTile() const { return mainPending; }
  bool hasView() const { return viewSet; }
  PixelRect lastVisiblePixels() const { return visiblePixels; }
  // What the renderer shows and wishes, for tests and diagnostics.
  const OrvelleTileDrawable& tileDrawable() const { return *drawable; }
  bool wantsHostImageHidden() const { return hideHostImage; }
  bool isHostImageHidden() const { return hostImageHidden; }
  const OrvelleCore::CacheKey& regionKey() const { return mainKey; }
  const OrvelleCore::CacheKey& overviewRequest() const { return overviewKey; }
  bool isOverviewDelivered() const { return overviewDelivered; }
  bool hasGivenUpRegion() const { return mainFailed; }
  double hostResolution() const { return hostScale; }
  std::int32_t composedWidth() const { return outputWidth; }
  std::int32_t composedHeight() const { return outputHeight; }

 private:
  void pollOverview();
  // After the picture budget took the pictures: the host draws its own image
  // until the next view composes them again from the cache.
  void takeBudgetDrop();
  // A failed decode (or composition) of the region; gives up after three.
  void countMainFailure();
  // Reads brightness, contrast and fade from the entity; false if it cannot be opened.
  bool readEntityAdjustments(std::int32_t& b, std::int32_t& c, std::int32_t& f) const;
  // The values handed in by setPendingAdjustments if any (and clears them),
  // else the entity's; the outputs stay when neither can be had.
  void takeAdjustments(std::int32_t& b, std::int32_t& c, std::int32_t& f);
  void determineHostScale();
  // The overview is drawn beneath the detail, covering the whole image.
  bool overviewCovers() const;
  // The detail picture is drawn in one viewport only, the one it was made for.
  bool detailCoversEveryViewport() const;

  MrSIDImage* const image;                       // the session's image; not owned, outlives the renderer
  AcDbObjectId rasterEntityId;                   // the raster image entity; null once detached
  std::unique_ptr<ImageReaders> readers;         // the image and further readers of its file; outlives the loader
  std::unique_ptr<TileLoader> loader;            // this image's requests in the shared pool
  std::unique_ptr<OrvelleTileDrawable> drawable; // the transient graphics object
  bool active = false;                           // the current view should show detail tiles
  PlaneRect regionPlane{};                       // extent of the current region in plane coordinates
  PlaneRect drawnPlane{};                        // extent of the detail tile on screen
  bool drawnValid = false;                       // drawnPlane is meaningful
  bool drawnCoversView = false;                  // with drawnValid: the detail alone covers the view everywhere
  double hostScale = -1.0;                       // host copy's pixels per source pixel; -1 not yet known, 0 unknown
  bool hideHostImage = false;                    // wish: the host's raster image should be hidden
  bool hostImageHidden = false;                  // state last applied through setShowImage
  std::int32_t visibilityFailures = 0;           // sweeps in a row that could not apply the wish
  OrvelleCore::CacheKey mainKey;                 // request of the current view's region
  bool mainPending = false;                      // mainKey requested and its tile not yet composed
  std::uint64_t generation = 0;                  // bumped for every view that makes requests
  std::int32_t outputWidth = 0;                  // composed width of the current region
  std::int32_t outputHeight = 0;                 // composed height of the current region
  std::int32_t mainFailures = 0;                 // failed decodes of mainKey in this round
  bool mainFailed = false;                       // this round gave up on mainKey
  std::int32_t retryRounds = 0;                  // rounds started by retryFailed for this view
  OrvelleCore::CacheKey overviewKey;             // request of the whole-image overview
  bool overviewKeySet = false;                   // overviewKey has been computed
  bool overviewDelivered = false;                // the overview was composed and given to the drawable
  bool picturesDropped = false;                  // the budget took the pictures since the last view
  bool overviewDropped = false;                  // the budget took the overview since the last view
  bool composing = false;                        // on screen and finer than the host's copy: pictures are made
  std::int32_t overviewFailures = 0;             // failed decodes of the overview
  AcGePoint3d regionOrigin;                      // drawing position of the region's lower-left corner
  AcGeVector3d regionU{1, 0, 0};                 // the region's width vector
  AcGeVector3d regionV{0, 1, 0};                 // the region's height vector
  std::int32_t brightness = 50;                  // in effect for composition
  std::int32_t contrast = 50;                    // in effect for composition
  std::int32_t fade = 0;                         // in effect for composition
  PixelRect visiblePixels{};                     // last view: visible source pixels
  double screenScale = 0;                        // last view: screen pixels per source pixel
  AcGePoint3d origin;                            // last view: the image frame's origin
  AcGeVector3d u;                                // last view: the frame's width vector
  AcGeVector3d v;                                // last view: the frame's height vector
  PlaneRect visiblePlane{};                      // last view: visible drawing in plane coordinates
  bool viewSet = false;                          // updateView has run at least once
  std::int32_t pendingBrightness = 50;           // handed in by setPendingAdjustments
  std::int32_t pendingContrast = 50;             // handed in by setPendingAdjustments
  std::int32_t pendingFade = 0;                  // handed in by setPendingAdjustments
  bool pendingSet = false;                       // the pending values apply at the next updateView
  AcGePoint3d imageOrigin;                       // frame of the last view with requests: places the overview
  AcGeVector3d imageU;                           // its width vector
  AcGeVector3d imageV;                           // its height vector
};
