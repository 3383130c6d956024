// OrvelleTileDrawable: the transient graphics through which a renderer's
// composed pictures reach the screen. It holds at most two pictures placed
// in drawing coordinates, the whole-image overview and the detail tile of
// the current region over it, and registers itself with the host's
// transient manager for the viewports that show model space. Transients are
// never part of the drawing and never plotted.
//
// Thread safety: show, erase, isShown and the viewport accessors belong to
// the host's main thread; setDetailTile and setOverviewTile may run on any
// thread while the host draws, since the pictures are exchanged atomically
// and drawing works on its own references.
#pragma once

#include "tiles/image_clip.h"
#include "tiles/picture_slot.h"
#include "tiles/tile_descriptor.h"

#include "acarray.h"
#include "acgi.h"
#include "adesk.h"
#include "dbid.h"
#include "dbmain.h"
#include "drawable.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class PictureBudget;

// Fills `numbers` (emptied first) with the floating viewports the pictures go
// to: in a layout with paper space active, every viewport of the layout
// numbered above 1; otherwise none, which the host reads as every viewport
// that shows model space.
void collectViewportNumbers(AcArray<int>& numbers);

class OrvelleTileDrawable : public AcGiDrawable {
 public:
  ACRX_DECLARE_MEMBERS(OrvelleTileDrawable);
  // Its pictures count against the process's picture budget.
  OrvelleTileDrawable();
  // Its pictures count against `budget`, which must outlive it.
  explicit OrvelleTileDrawable(PictureBudget& budget);
  // Erases itself if still shown, so the host never draws a freed drawable.
  ~OrvelleTileDrawable() override;
  OrvelleTileDrawable(const OrvelleTileDrawable&) = delete;
  OrvelleTileDrawable& operator=(const OrvelleTileDrawable&) = delete;

  // The host's side.
  Adesk::Boolean isPersistent() const override { return false; }
  AcDbObjectId id() const override { return AcDbObjectId::kNull; }
  DrawableType drawableType() const override { return kGeometry; }
  bool bounds(AcDbExtents&) const override { return false; }
  bool RolloverHit(Adesk::ULongPtr, Adesk::ULongPtr, bool) override { return false; }
  // kDrawableNotPlottable | kDrawableViewDependentViewportDraw.
  Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* traits) override;
  // Draws the overview (unless a faded detail is there) and the detail over
  // it; with an image layer set, leaves them to the viewport draw.
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* worldDraw) override;
  // Draws them with an image layer set, in viewports that show that layer.
  void subViewportDraw(AcGiViewportDraw* viewportDraw) override;
  Adesk::UInt32 subViewportDrawLogicalFlags(AcGiViewportDraw*) override { return 0; }

  // The renderer's side. The layer of the image the pictures stand for: a
  // viewport that freezes it draws none of them (null: every viewport).
  void setImageLayer(AcDbObjectId layerId) { imageLayer = layerId; }
  // The image's clip boundary in drawing units: the pictures are drawn only
  // inside it (empty: not clipped).
  void setClipPolygon(std::vector<ClipPoint> polygon) { clipPolygon = std::move(polygon); }
  // The entities the image's space draws after it: drawn again over the
  // pictures, through the host, so that they stay above them.
  void setEntitiesAbove(std::vector<AcDbObjectId> ids) { entitiesAbove = std::move(ids); }
  // A usable picture replaces the previous one; an
  // unusable one is dropped and the previous picture stays.
  void setDetailTile(std::shared_ptr<const OrvelleTileDescriptor> tile);
  void setOverviewTile(std::shared_ptr<const OrvelleTileDescriptor> tile);
  // Releases both pictures (an image off screen keeps no composed pixels); a
  // redraw in progress keeps its own references.
  void dropPictures();
  // The budget's side: releases both pictures, or the overview alone, and
  // notes that the budget did.
  void dropPicturesForBudget();
  void dropOverviewForBudget();
  // True once after the budget dropped the pictures.
  bool takeDroppedByBudget() { return droppedByBudget.exchange(false); }
  bool wasDroppedByBudget() const { return droppedByBudget.load(); }
  // True once after the budget dropped the overview alone.
  bool takeOverviewDroppedByBudget() { return overviewDroppedByBudget.exchange(false); }
  bool wasOverviewDroppedByBudget() const { return overviewDroppedByBudget.load(); }
  // Puts the drawable in the transient graphics for the current viewport
  // list (or the one viewport it is kept to): added once, updated while the
  // list stays the same, erased and added again when it changes. False
  // without a transient manager or when the host refuses it.
  bool show();
  // Keeps its pictures to the floating viewport `number` alone, from the
  // next show on; 0 lets them go to the viewports the host lists at show.
  void keepToViewport(int number) { keptViewport = number; }
  // Takes the drawable out of the transient graphics; the pictures stay.
  void erase();
  bool isShown() const { return registered; }
  // The viewport list it was last added with; 0 while it is added for every
  // model viewport (or not added).
  int viewportCount() const { return viewportNumbers.length(); }
  const AcArray<int>& viewports() const { return viewportNumbers; }

 private:
  // Draws what it holds through `geometry`.
  void drawPictures(AcGiGeometry& geometry);

  PictureSlot detailTile;                                                  // the current region's picture, or empty
  PictureSlot overviewTile;                                                // the whole image's picture, or empty
  PictureBudget* const budget;                                             // counts the pictures' bytes
  std::atomic<bool> droppedByBudget{false};                                // the budget took the pictures
  std::atomic<bool> overviewDroppedByBudget{false};                        // the budget took the overview alone
  bool registered = false;                                                 // added to the transient manager
  AcArray<int> viewportNumbers{0, 8};                                      // the list it was added with
  int keptViewport = 0;                                                    // the one viewport it draws in; 0 none
  AcDbObjectId imageLayer;                                                 // main thread: the image's layer, or null
  std::vector<ClipPoint> clipPolygon;                                      // main thread: its clip in drawing units, or empty
  std::vector<AcDbObjectId> entitiesAbove;                                 // main thread: drawn after the pictures, in order
};
