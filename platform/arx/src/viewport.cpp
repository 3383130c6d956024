#include "dbents.h"

#include "dbfiler.h"
#include "dblayout.h"
#include "dbsymtb.h"
#include "database_state.h"

using arx_host::ObjectAccess;

ACRX_CONS_DEFINE_MEMBERS(AcDbViewport, AcDbEntity, 1)

Adesk::Int16 AcDbViewport::number() const {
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

Acad::ErrorStatus AcDbViewport::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  extents.addPoint(m_center - AcGeVector3d(m_width / 2, m_height / 2, 0));
  extents.addPoint(m_center + AcGeVector3d(m_width / 2, m_height / 2, 0));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbEntity::dwgOutFields(filer);
  filer->writePoint3d(m_center);
  filer->writeDouble(m_width);
  filer->writeDouble(m_height);
  filer->writePoint2d(m_viewCenter);
  filer->writePoint3d(m_viewTarget);
  filer->writeDouble(m_viewHeight);
  filer->writeDouble(m_twist);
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
  return filer->filerStatus();
}
