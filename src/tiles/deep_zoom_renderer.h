// DeepZoomRenderer: sharp detail of one image over the host's own, reduced
// copy of it.
//
// For every view it picks a decode magnification no coarser than the screen
// needs, asks its loader for the visible region snapped to that
// magnification's grid (and once for a whole-image overview), composes what
// arrives with the entity's brightness, contrast and fade, hands the picture
// to its drawable, and asks for the host's image to be hidden while detail
// covers the view. A layout's floating viewports each show the image at
// their own scale: the renderer then keeps one view, region and drawable a
// viewport, each picture kept inside its viewport's interior, and asks for
// the host's image to be hidden only while detail covers every one of them.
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
#include <utility>
#include <vector>

class ImageReaders;
class MrSIDImage;

// What one viewport shows of the image.
struct ImageView {
  int viewport = 0;       // the floating viewport it is drawn in; 0: wherever the host shows model space
  PixelRect pixels;       // visible source pixels
  double scale = 0;       // screen pixels per source pixel
  PlaneRect plane;        // visible part of the drawing in plane coordinates (not clipped to the image)
  bool clipped = false;   // `plane` is a viewport's interior, which pictures must not leave
};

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
  // drawables and shows the host image again if deep zoom hid it (unless detached).
  ~DeepZoomRenderer();
  DeepZoomRenderer(const DeepZoomRenderer&) = delete;
  DeepZoomRenderer& operator=(const DeepZoomRenderer&) = delete;

  // A new view: visible source pixels, screen pixels per source pixel, the
  // image frame and the visible part of the drawing in plane coordinates,
  // drawn wherever the host shows model space.
  void updateView(const PixelRect& visible, double scale, const AcGePoint3d& origin, const AcGeVector3d& u,
                  const AcGeVector3d& v, const PlaneRect& visiblePlane);
  // New views, one a viewport (none: as hide), of the image on the frame
  // origin, u, v. A viewport no longer among them loses its pictures.
  void updateViews(const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v,
                   const std::vector<ImageView>& views);
  // Takes the pictures off the screen and lets the host draw its own image.
  void hide();
  // Shows tiles that have arrived; collects failures.
  void poll();
  void setPendingAdjustments(std::int32_t brightness, std::int32_t contrast, std::int32_t fade);
  // The adjustments its pictures are composed with are these.
  bool composesWith(std::int32_t b, std::int32_t c, std::int32_t f) const {
    return b == brightness && c == contrast && f == fade;
  }
  // True when the adjustments changed and the views were run again.
  bool refreshAdjustments();
  // True when a new round of decodes of a region given up on was started.
  bool retryFailed();
  // Makes the entity's show-image setting follow the wish, under a write lock
  // and recording no undo; an image the user switched off is left alone and
  // its detail taken away.
  void applyHostImageVisibility();
  // Gives up the wish to hide or show the host image, which cannot be switched now.
  void keepHostImageAsItIs() { hideHostImage = hostImageHidden; }
  // Shows the host image for a plot while keeping the wish to hide it.
  void showHostImageNow();
  // The image's layer: the detail is drawn only in viewports that show it.
  void setImageLayer(AcDbObjectId layerId);
  // The image's clip boundary in drawing units (empty: not clipped).
  void setClipPolygon(std::vector<ClipPoint> polygon);
  // The entities drawn above the image, which the drawable draws over its pictures.
  void setEntitiesAbove(std::vector<AcDbObjectId> ids);
  // Never touches the entity again.
  void detachEntity();

  bool hostVisibilityPending() const;
  bool isAwaitingTile() const;
  bool hasView() const { return viewSet; }
  // The visible source pixels of the last views, all of them in one rectangle.
  PixelRect lastVisiblePixels() const;
  // What the renderer shows and wishes, for tests and diagnostics; the
  // drawable, region and size are the first view's.
  const OrvelleTileDrawable& tileDrawable() const { return *views.front().drawable; }
  // The drawable of the view of floating viewport `number`, or null.
  const OrvelleTileDrawable* viewportDrawable(int number) const;
  bool wantsHostImageHidden() const { return hideHostImage; }
  bool isHostImageHidden() const { return hostImageHidden; }
  const OrvelleCore::CacheKey& regionKey() const { return views.front().mainKey; }
  const OrvelleCore::CacheKey& overviewRequest() const { return overviewKey; }
  bool isOverviewDelivered() const { return overviewDelivered; }
  // Some view's round of decodes gave its region up.
  bool hasGivenUpRegion() const;
  double hostResolution() const { return hostScale; }
  std::int32_t composedWidth() const { return views.front().outputWidth; }
  std::int32_t composedHeight() const { return views.front().outputHeight; }

 private:
  // One viewport's view: its region, its requests and the drawable that
  // shows its picture.
  struct DetailView {
    int viewport = 0;                                 // as ImageView::viewport
    bool clipped = false;                             // pictures stay inside visiblePlane
    std::unique_ptr<OrvelleTileDrawable> drawable;    // its transient graphics
    bool active = false;                              // the view should show detail tiles
    PlaneRect regionPlane{};                          // extent of the region in plane coordinates
    PlaneRect drawnPlane{};                           // extent of the picture on screen
    bool drawnValid = false;                          // drawnPlane is meaningful
    bool drawnCoversView = false;                     // with drawnValid: the picture alone covers the view everywhere
    OrvelleCore::CacheKey mainKey;                    // request of the region
    bool mainPending = false;                         // mainKey requested and its tile not yet composed
    std::int32_t outputWidth = 0;                     // composed width of the region
    std::int32_t outputHeight = 0;                    // composed height of the region
    std::int32_t mainFailures = 0;                    // failed decodes of mainKey in this round
    bool mainFailed = false;                          // this round gave up on mainKey
    std::int32_t retryRounds = 0;                     // rounds started by retryFailed for this view
    AcGePoint3d regionOrigin;                         // drawing position of the region's lower-left corner
    AcGeVector3d regionU{1, 0, 0};                    // the region's width vector
    AcGeVector3d regionV{0, 1, 0};                    // the region's height vector
    PixelRect visiblePixels{};                        // visible source pixels
    PlaneRect visiblePlane{};                         // visible drawing in plane coordinates
  };

  DetailView makeView(int viewport, bool clipped) const;
  // One view's part of updateViews; a region that misses the image leaves the view as it was.
  void placeRegion(DetailView& view, const ImageView& input);
  // One view's region: shows its tile once it arrives.
  void pollView(DetailView& view);
  void pollOverview();
  // After the picture budget took pictures: the host draws its own image
  // until the next view composes them again from the cache.
  void takeBudgetDrop();
  // A failed decode (or composition) of a view's region; gives up after three.
  void countMainFailure(DetailView& view);
  // Reads brightness, contrast and fade from the entity; false if it cannot be opened.
  bool readEntityAdjustments(std::int32_t& b, std::int32_t& c, std::int32_t& f) const;
  // The values handed in by setPendingAdjustments if any (and clears them),
  // else the entity's; the outputs stay when neither can be had.
  void takeAdjustments(std::int32_t& b, std::int32_t& c, std::int32_t& f);
  void determineHostScale();
  // The view whose drawable holds the overview: the one view of the model
  // tab (a picture of the whole image would cross a floating viewport's
  // border); null in a layout.
  const DetailView* overviewHolder() const;
  // The overview is drawn beneath the detail, covering the whole image.
  bool overviewCovers() const;
  // A view's picture is drawn in one viewport only, the one it was made for.
  bool detailCoversEveryViewport(const DetailView& view) const;
  // Every view's picture covers it.
  bool everyViewCovered() const;

  MrSIDImage* const image;                       // the session's image; not owned, outlives the renderer
  AcDbObjectId rasterEntityId;                   // the raster image entity; null once detached
  PictureBudget* const pictureBudget;            // what the views' drawables count against
  AcDbObjectId imageLayer;                       // the image's layer, given to every view's drawable
  std::vector<ClipPoint> clipPolygon;            // the image's clip in drawing units, given likewise
  std::vector<AcDbObjectId> entitiesAbove;       // what lies above the image, given likewise
  std::unique_ptr<ImageReaders> readers;         // the image and further readers of its file; outlives the loader
  std::unique_ptr<TileLoader> loader;            // this image's requests in the shared pool
  std::vector<DetailView> views;                 // the current views, never none; the first holds the overview
  double hostScale = -1.0;                       // host copy's pixels per source pixel; -1 not yet known, 0 unknown
  bool hideHostImage = false;                    // wish: the host's raster image should be hidden
  bool hostImageHidden = false;                  // state last applied through setShowImage
  std::int32_t visibilityFailures = 0;           // sweeps in a row that could not apply the wish
  std::uint64_t generation = 0;                  // bumped for every view that makes requests
  OrvelleCore::CacheKey overviewKey;             // request of the whole-image overview
  bool overviewKeySet = false;                   // overviewKey has been computed
  bool overviewDelivered = false;                // the overview was composed and given to the drawable
  bool picturesDropped = false;                  // the budget took the pictures since the last view
  bool overviewDropped = false;                  // the budget took the overview since the last view
  bool composing = false;                        // on screen and finer than the host's copy: pictures are made
  std::int32_t overviewFailures = 0;             // failed decodes of the overview
  std::int32_t brightness = 50;                  // in effect for composition
  std::int32_t contrast = 50;                    // in effect for composition
  std::int32_t fade = 0;                         // in effect for composition
  std::vector<ImageView> lastViews;              // the last views, as handed in
  AcGePoint3d origin;                            // last view: the image frame's origin
  AcGeVector3d u;                                // last view: the frame's width vector
  AcGeVector3d v;                                // last view: the frame's height vector
  bool viewSet = false;                          // updateView has run at least once
  std::int32_t pendingBrightness = 50;           // handed in by setPendingAdjustments
  std::int32_t pendingContrast = 50;             // handed in by setPendingAdjustments
  std::int32_t pendingFade = 0;                  // handed in by setPendingAdjustments
  bool pendingSet = false;                       // the pending values apply at the next updateView
  AcGePoint3d imageOrigin;                       // frame of the last view with requests: places the overview
  AcGeVector3d imageU;                           // its width vector
  AcGeVector3d imageV;                           // its height vector
};
