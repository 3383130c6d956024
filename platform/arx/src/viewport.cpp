/*
 * Holds a layout viewport's frame, view and per-viewport frozen layers, and files them for saving
 * and undo. Edits go through beginChange(), and a refused one leaves the fields as they were. The
 * frozen list may keep ids of erased layers, which readers filter out as they need. acedVPLayer
 * wraps the list edits in an open and close of its own, so its caller must not hold the viewport
 * open.
 */
#include "dbents.h"

#include "dbfiler.h"
#include "dblayout.h"
#include "dbsymtb.h"
#include "aced.h"
#include "database_state.h"

#include <algorithm>

using arx_host::ObjectAccess;

ACRX_CONS_DEFINE_MEMBERS(AcDbViewport, AcDbEntity, 1)

Adesk::Int16 AcDbViewport::number() const {
  // The number is worked out at each call and not stored: the 1-based place among the live
  // viewports of the current layout's block, in entity order. With a line, viewport A, an erased
  // viewport and viewport C, C answers 2. It shifts when an earlier viewport is erased. -1 means
  // no number, as on the model tab or in a layout that is not current.
  AcDbDatabase* db = database();
  if (db == nullptr || isErased()) return -1;
  const auto& state = ObjectAccess::state(db);
  if (state.tilemode) return -1;
  auto* layout = AcDbLayout::cast(ObjectAccess::object(state.currentLayout));
  if (layout == nullptr || ownerId() != layout->getBlockTableRecordId()) return -1;
  auto* block = AcDbBlockTableRecord::cast(ObjectAccess::object(ownerId()));
  if (block == nullptr) return -1;
  int number = 0;
  for (AcDbObjectId id : block->entityIds()) {
    AcDbObject* object = ObjectAccess::object(id);
    if (object == nullptr || object->isErased() || !object->isKindOf(AcDbViewport::desc())) continue;
    ++number;
    if (object == this) return number;
  }
  return -1;
}

void AcDbViewport::setCenterPoint(const AcGePoint3d& point) {
  if (beginChange()) m_center = point;
}
void AcDbViewport::setWidth(double width) {
  if (beginChange()) m_width = width;
}
void AcDbViewport::setHeight(double height) {
  if (beginChange()) m_height = height;
}
void AcDbViewport::setViewCenter(const AcGePoint2d& point) {
  if (beginChange()) m_viewCenter = point;
}
void AcDbViewport::setViewTarget(const AcGePoint3d& point) {
  if (beginChange()) m_viewTarget = point;
}
void AcDbViewport::setViewHeight(double height) {
  if (beginChange()) m_viewHeight = height;
}
void AcDbViewport::setTwistAngle(double angle) {
  if (beginChange()) m_twist = angle;
}

bool AcDbViewport::isLayerFrozenInViewport(const AcDbObjectId& layerId) const {
  return std::find(m_frozenLayers.begin(), m_frozenLayers.end(), layerId) != m_frozenLayers.end();
}

Acad::ErrorStatus AcDbViewport::getFrozenLayerList(AcDbObjectIdArray& ids) const {
  ids.removeAll();
  // Erased layers are left out of the answer but stay in the member, so a layer that is un-erased
  // counts as frozen here again.
  for (AcDbObjectId id : m_frozenLayers)
    if (!id.isErased()) ids.append(id);
  return Acad::eOk;
}

namespace {

// Looks at the resident object without opening it, so a layer open elsewhere still passes. With a
// null database, a live layer of any drawing is accepted.
bool isLayerOf(const AcDbDatabase* database, AcDbObjectId id) {
  auto* layer = AcDbLayerTableRecord::cast(ObjectAccess::object(id));
  return layer != nullptr && !layer->isErased() && (database == nullptr || layer->database() == database);
}

}  // namespace

Acad::ErrorStatus AcDbViewport::freezeLayersInViewport(const AcDbObjectIdArray& layerIds) {
  // Every id is checked before the first change, so one bad id leaves the whole list untouched.
  for (int i = 0; i < layerIds.length(); ++i)
    if (!isLayerOf(database(), layerIds[i])) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  // Testing against the growing list also drops repeats within `layerIds`: freezing A, A, B adds A
  // and B once each.
  for (int i = 0; i < layerIds.length(); ++i)
    if (!isLayerFrozenInViewport(layerIds[i])) m_frozenLayers.push_back(layerIds[i]);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::thawLayersInViewport(const AcDbObjectIdArray& layerIds) {
  for (int i = 0; i < layerIds.length(); ++i)
    if (!isLayerOf(database(), layerIds[i])) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  std::erase_if(m_frozenLayers, [&](AcDbObjectId id) { return layerIds.contains(id); });
  return Acad::eOk;
}

// Takes no ids to check, so it also drops erased layers, which thawLayersInViewport refuses.
Acad::ErrorStatus AcDbViewport::thawAllLayersInViewport() {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_frozenLayers.clear();
  return Acad::eOk;
}

Acad::ErrorStatus acedVPLayer(const AcDbObjectId& vpId, const AcDbObjectIdArray& layerIds,
                              AcDb::VpFreezeOps operation) {
  auto* resident = AcDbViewport::cast(ObjectAccess::object(vpId));
  if (resident == nullptr) return Acad::eInvalidInput;
  // Readers count as open too, so a viewport held only for read is refused here as well.
  if (ObjectAccess::isOpen(resident)) return Acad::eWasOpenForWrite;
  AcDbViewport* viewport = nullptr;
  Acad::ErrorStatus status = acdbOpenObject(viewport, vpId, AcDb::kForWrite);
  if (status != Acad::eOk) return status;
  switch (operation) {
    case AcDb::kFreeze: status = viewport->freezeLayersInViewport(layerIds); break;
    case AcDb::kThaw: status = viewport->thawLayersInViewport(layerIds); break;
    case AcDb::kReset: status = viewport->thawAllLayersInViewport(); break;
    default: status = Acad::eInvalidInput; break;
  }
  // Reached whether or not the operation succeeded, so a refused layer list does not leave the
  // viewport open.
  viewport->close();
  return status;
}

// The paper frame, not the model area seen through it: centre (5, 4), width 4 and height 2 give
// (3, 3) to (7, 5), both at the centre's z.
Acad::ErrorStatus AcDbViewport::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  extents.addPoint(m_center - AcGeVector3d(m_width / 2, m_height / 2, 0));
  extents.addPoint(m_center + AcGeVector3d(m_width / 2, m_height / 2, 0));
  return Acad::eOk;
}

// The order and types of these writes must match dwgInFields, including the format test around the
// layer list.
Acad::ErrorStatus AcDbViewport::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbEntity::dwgOutFields(filer);
  filer->writePoint3d(m_center);
  filer->writeDouble(m_width);
  filer->writeDouble(m_height);
  filer->writePoint2d(m_viewCenter);
  filer->writePoint3d(m_viewTarget);
  filer->writeDouble(m_viewHeight);
  filer->writeDouble(m_twist);
  if (filer->drawingFormat() >= 2) {
    std::vector<AcDbObjectId> kept;
    // Undo records keep erased layers so that undoing restores the exact list; other filers drop
    // them. Filtering comes first because the count is written ahead of the ids.
    for (AcDbObjectId id : m_frozenLayers)
      if (!id.isErased() || filer->filerType() == AcDb::kUndoFiler) kept.push_back(id);
    filer->writeInt32(static_cast<Adesk::Int32>(kept.size()));
    for (AcDbObjectId id : kept) filer->writeObjectId(id);
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbViewport::dwgInFields(AcDbDwgFiler* filer) {
  AcDbEntity::dwgInFields(filer);
  filer->readPoint3d(m_center);
  filer->readDouble(m_width);
  filer->readDouble(m_height);
  filer->readPoint2d(m_viewCenter);
  filer->readPoint3d(m_viewTarget);
  filer->readDouble(m_viewHeight);
  filer->readDouble(m_twist);
  // Cleared before the format test, so a drawing of format below 2 ends with no frozen layers
  // rather than the former ones.
  m_frozenLayers.clear();
  if (filer->drawingFormat() >= 2) {
    Adesk::Int32 count = 0;
    // Bounds the count before looping on it; zero is valid and gives an empty list.
    if (filer->readInt32(count) != Acad::eOk || count < 0 || count > 1'000'000) return Acad::eInvalidInput;
    for (Adesk::Int32 i = 0; i < count; ++i) {
      AcDbObjectId id;
      if (filer->readObjectId(id) != Acad::eOk) break;
      if (!id.isNull()) m_frozenLayers.push_back(id);
    }
  }
  return filer->filerStatus();
}
