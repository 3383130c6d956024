/*
 * Implements what entities have in common: layer, visibility, extents and their stored fields.
 * Layers are held as object ids and resolved to records on demand, and the setter taking a name
 * ends in the one taking an id. Setters check their input before beginChange, so a rejected value
 * changes nothing.
 */
#include "dbmain.h"

#include "dbfiler.h"
#include "dbsymtb.h"
#include "object_slot.h"

#include <algorithm>

using arx_host::ObjectAccess;

// Starts with the corners reversed, so the first point replaces both. Adding x = 2 gives
// min(1e300, 2) = 2 and max(-1e300, 2) = 2.
AcDbExtents::AcDbExtents() : m_min(1e300, 1e300, 1e300), m_max(-1e300, -1e300, -1e300) {}

void AcDbExtents::addPoint(const AcGePoint3d& point) {
  m_min = AcGePoint3d(std::min(m_min.x, point.x), std::min(m_min.y, point.y), std::min(m_min.z, point.z));
  m_max = AcGePoint3d(std::max(m_max.x, point.x), std::max(m_max.y, point.y), std::max(m_max.z, point.z));
}

void AcDbExtents::addExt(const AcDbExtents& other) {
  // An empty box still has its reversed corners, and adding those as points would stretch this box
  // to 1e300 in both directions.
  if (other.isEmpty()) return;
  addPoint(other.m_min);
  addPoint(other.m_max);
}

ACRX_NO_CONS_DEFINE_MEMBERS(AcDbEntity, AcDbObject)

std::wstring AcDbEntity::layer() const {
  auto* record = AcDbLayerTableRecord::cast(ObjectAccess::object(m_layerId));
  return record != nullptr ? record->name() : L"";
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId layerId, Adesk::Boolean, bool) {
  auto* record = AcDbLayerTableRecord::cast(ObjectAccess::object(layerId));
  // The layer must be a live layer record and, once the entity is in a database, belong to that
  // same database. An entity without a database accepts a layer from anywhere.
  if (record == nullptr || record->isErased()) return Acad::eInvalidInput;
  if (database() != nullptr && record->database() != database()) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_layerId = layerId;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* layerName, Adesk::Boolean doSubents, bool allowHiddenLayer) {
  // The entity's own database wins over the working one, since the id overload would refuse a
  // layer from another database.
  AcDbDatabase* db = database() != nullptr ? database() : acdbHostApplicationServices()->workingDatabase();
  if (db == nullptr || layerName == nullptr) return Acad::eNoDatabase;
  auto* layers = AcDbLayerTable::cast(ObjectAccess::object(db->layerTableId()));
  AcDbObjectId id;
  if (layers == nullptr || layers->getAt(layerName, id) != Acad::eOk) return Acad::eKeyNotFound;
  return setLayer(id, doSubents, allowHiddenLayer);
}

void AcDbEntity::setDatabaseDefaults(AcDbDatabase* database) {
  AcDbDatabase* db = database != nullptr ? database
                     : this->database() != nullptr ? this->database()
                                                   : acdbHostApplicationServices()->workingDatabase();
  if (db != nullptr && !db->clayer().isNull()) setLayer(db->clayer());
}

Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility newVal, Adesk::Boolean) {
  if (newVal != AcDb::kVisible && newVal != AcDb::kInvisible) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_visibility = newVal;
  return Acad::eOk;
}

// The base entity has no geometry to measure, so bounds returns false unless a derived class
// overrides this.
Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents&) const { return Acad::eNotApplicable; }

bool AcDbEntity::bounds(AcDbExtents& extents) const { return getGeomExtents(extents) == Acad::eOk; }

Acad::ErrorStatus AcDbEntity::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbObject::dwgOutFields(filer);
  filer->writeObjectId(m_layerId);
  // The flag exists from drawing format 2 on. dwgInFields tests the same number, and the two must
  // agree or the fields after it are read out of step.
  if (filer->drawingFormat() >= 2) filer->writeBool(m_visibility == AcDb::kInvisible);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbEntity::dwgInFields(AcDbDwgFiler* filer) {
  AcDbObject::dwgInFields(filer);
  filer->readObjectId(m_layerId);
  // Drawings older than format 2 have no flag, so this default makes their entities visible.
  bool invisible = false;
  if (filer->drawingFormat() >= 2) filer->readBool(invisible);
  m_visibility = invisible ? AcDb::kInvisible : AcDb::kVisible;
  return filer->filerStatus();
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return acdbOpenObject(entity, id, mode, openErased);
}
