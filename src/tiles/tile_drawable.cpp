#include "tiles/tile_drawable.h"

#include "session/view_geometry.h"
#include "plugin/host_scope.h"
#include "tiles/picture_budget.h"

#include "acgitransient.h"
#include "adesk.h"
#include "drawable.h"
#include "rxboiler.h"

#include <utility>

namespace {

void drawPicture(AcGiGeometry& geometry, const OrvelleTileDescriptor& tile) {
  // The host only reads the pixels; its image type takes them non-const.
  auto* pixels = reinterpret_cast<AcGiPixelBGRA32*>(const_cast<std::uint8_t*>(tile.pixels.data()));
  AcGiImageBGRA32 image(static_cast<Adesk::UInt32>(tile.width), static_cast<Adesk::UInt32>(tile.height), pixels);
  geometry.image(image, tile.position, tile.u, tile.v,
                              tile.fade > 0 ? AcGiGeometry::kTransparency8Bit : AcGiGeometry::kTransparencyOff);
}

// The parallelogram a picture covers, as a clip boundary in drawing units.
AcGiClipBoundary pictureArea(const OrvelleTileDescriptor& tile) {
  AcGiClipBoundary area;
  area.m_vNormal = AcGeVector3d(0, 0, 1);
  const AcGePoint3d& p = tile.position;
  area.m_aptPoints.append(AcGePoint2d(p.x, p.y));
  area.m_aptPoints.append(AcGePoint2d(p.x + tile.u.x, p.y + tile.u.y));
  area.m_aptPoints.append(AcGePoint2d(p.x + tile.u.x + tile.v.x, p.y + tile.u.y + tile.v.y));
  area.m_aptPoints.append(AcGePoint2d(p.x + tile.v.x, p.y + tile.v.y));
  area.m_bClippingFront = area.m_bClippingBack = false;
  area.m_bDrawBoundary = false;
  return area;
}

// Stores `tile` when usable; the previous picture is released here, after
// the store, and not inside it.
bool storeIfUsable(PictureSlot& slot, std::shared_ptr<const OrvelleTileDescriptor> tile) {
  if (!isUsable(tile.get())) return false;
  std::shared_ptr<const OrvelleTileDescriptor> previous = slot.exchange(std::move(tile));
  previous.reset();
  return true;
}

std::uint64_t pictureBytes(const PictureSlot& slot) {
  const std::shared_ptr<const OrvelleTileDescriptor> tile = slot.load();
  return tile ? tile->pixels.size() : 0;
}

}  // namespace

void collectViewportNumbers(AcArray<int>& numbers) {
  numbers.removeAll();
  if (!paperSpaceViewportActive()) return;
  for (const FloatingViewport& viewport : readFloatingViewports()) numbers.append(viewport.number);
}

ACRX_NO_CONS_DEFINE_MEMBERS(OrvelleTileDrawable, AcGiDrawable)

OrvelleTileDrawable::OrvelleTileDrawable() : OrvelleTileDrawable(PictureBudget::shared()) {}
OrvelleTileDrawable::OrvelleTileDrawable(PictureBudget& pictureBudget) : budget(&pictureBudget) {}
OrvelleTileDrawable::~OrvelleTileDrawable() {
  erase();
  budget->release(*this);
}

Adesk::UInt32 OrvelleTileDrawable::subSetAttributes(AcGiDrawableTraits*) {
  return kDrawableNotPlottable | kDrawableViewDependentViewportDraw;
}

Adesk::Boolean OrvelleTileDrawable::subWorldDraw(AcGiWorldDraw* worldDraw) {
  if (worldDraw == nullptr) return true;
  if (!imageLayer.isNull()) return false;  // which viewports show it decides
  drawPictures(worldDraw->geometry());
  return true;
}

void OrvelleTileDrawable::subViewportDraw(AcGiViewportDraw* viewportDraw) {
  if (viewportDraw == nullptr || imageLayer.isNull()) return;
  if (!viewportDraw->viewport().layerVisible(imageLayer)) return;
  drawPictures(viewportDraw->geometry());
}

void OrvelleTileDrawable::drawPictures(AcGiGeometry& geometry) {
  // Own references: a picture replaced meanwhile lives until drawn.
  const std::shared_ptr<const OrvelleTileDescriptor> detail = detailTile.load();
  const std::shared_ptr<const OrvelleTileDescriptor> overview = overviewTile.load();
  if (!detail && !overview) return;
  budget->drawn(*this);
  // A clipped image shows only inside its boundary, and so does its detail.
  bool clipped = false;
  if (!clipPolygon.empty()) {
    AcGiClipBoundary boundary;
    boundary.m_vNormal = AcGeVector3d(0, 0, 1);
    for (const ClipPoint& p : clipPolygon) boundary.m_aptPoints.append(AcGePoint2d(p.x, p.y));
    boundary.m_bClippingFront = boundary.m_bClippingBack = false;
    boundary.m_bDrawBoundary = false;
    clipped = geometry.pushClipBoundary(&boundary);
    if (!clipped) return;  // drawn unclipped it would cover what the user cut away
  }
  // Under a faded detail only the drawing itself shows through.
  const bool overviewDrawn = overview && !(detail && detail->fade > 0);
  if (overviewDrawn) drawPicture(geometry, *overview);
  if (detail) drawPicture(geometry, *detail);
  // What lies above the image in draw order shows above its pictures too:
  // drawn again where they cover the host's own drawing of it (inside the
  // clip boundary and the picture), and nowhere else, where the host's own
  // drawing stands (a floating viewport's border, which the pictures leave
  // alone, among it).
  if (!entitiesAbove.empty()) {
    AcGiClipBoundary covered = pictureArea(overviewDrawn ? *overview : *detail);
    const bool inCovered = geometry.pushClipBoundary(&covered);
    for (const AcDbObjectId id : entitiesAbove) {
      OpenedObject<AcDbEntity> entity(id, AcDb::kForRead);
      if (entity) geometry.draw(entity.get());
    }
    if (inCovered) geometry.popClipBoundary();
  }
  if (clipped) geometry.popClipBoundary();
}

void OrvelleTileDrawable::setDetailTile(std::shared_ptr<const OrvelleTileDescriptor> tile) {
  if (!storeIfUsable(detailTile, std::move(tile))) return;
  budget->hold(*this, pictureBytes(detailTile), pictureBytes(overviewTile));
}

void OrvelleTileDrawable::setOverviewTile(std::shared_ptr<const OrvelleTileDescriptor> tile) {
  if (!storeIfUsable(overviewTile, std::move(tile))) return;
  budget->hold(*this, pictureBytes(detailTile), pictureBytes(overviewTile));
}

void OrvelleTileDrawable::dropPictures() {
  std::shared_ptr<const OrvelleTileDescriptor> detail = detailTile.exchange(nullptr);
  std::shared_ptr<const OrvelleTileDescriptor> overview = overviewTile.exchange(nullptr);
  budget->release(*this);
}

void OrvelleTileDrawable::dropPicturesForBudget() {
  std::shared_ptr<const OrvelleTileDescriptor> detail = detailTile.exchange(nullptr);
  std::shared_ptr<const OrvelleTileDescriptor> overview = overviewTile.exchange(nullptr);
  droppedByBudget.store(true);
}

void OrvelleTileDrawable::dropOverviewForBudget() {
  std::shared_ptr<const OrvelleTileDescriptor> overview = overviewTile.exchange(nullptr);
  overviewDroppedByBudget.store(true);
}

bool OrvelleTileDrawable::show() {
  AcGiTransientManager* manager = acgiGetTransientManager();
  if (manager == nullptr) return false;
  AcArray<int> list(0, 8);
  if (keptViewport != 0)
    list.append(keptViewport);
  else
    collectViewportNumbers(list);
  if (registered) {
    if (list == viewportNumbers) {
      manager->updateTransient(this, list);
      return true;
    }
    manager->eraseTransient(this, viewportNumbers);
    registered = false;
  }
  if (!manager->addTransient(this, kAcGiMain, 0, list)) return false;
  viewportNumbers = list;
  registered = true;
  return true;
}

void OrvelleTileDrawable::erase() {
  if (!registered) return;
  if (AcGiTransientManager* manager = acgiGetTransientManager()) manager->eraseTransient(this, viewportNumbers);
  registered = false;
}
