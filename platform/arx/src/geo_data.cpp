/*
 * Holds a drawing's location data and ties it to the database through one fixed entry in the named
 * object dictionary. postToDb creates that entry, acdbGetGeoDataObjId finds it and eraseFromDb
 * takes it out again, so a database has at most one live location object posted this way. The
 * block id has to be set before posting, because the target database is derived from it. Setters
 * need the object to be open for write.
 */
#include "dbGeoData.h"

#include "dbmain.h"
#include "dbdict.h"
#include "dbfiler.h"
#include "object_slot.h"

using arx_host::ObjectAccess;

namespace {
// Where the host keeps a drawing's location data in its named object dictionary.
constexpr const ACHAR* kGeoDataName = L"ACAD_GEOGRAPHICDATA";
}  // namespace

ACRX_CONS_DEFINE_MEMBERS(AcDbGeoData, AcDbObject, 1)

Acad::ErrorStatus AcDbGeoData::setBlockTableRecordId(const AcDbObjectId& blockId) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_blockId = blockId;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGeoData::setCoordinateSystem(const ACHAR* coordinateSystem) {
  if (coordinateSystem == nullptr) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_coordinateSystem = coordinateSystem;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGeoData::setCoordinateType(TypeOfCoordinates type) {
  // Accepts the values from kCoordTypUnknown to kCoordTypGeographic, both included; dwgInFields
  // applies the same range to stored data.
  if (type < kCoordTypUnknown || type > kCoordTypGeographic) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_coordinateType = type;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGeoData::setDesignPoint(const AcGePoint3d& point) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_designPoint = point;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGeoData::setReferencePoint(const AcGePoint3d& point) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_referencePoint = point;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGeoData::setHorizontalUnits(AcDb::UnitsValue units) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_horizontalUnits = units;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGeoData::postToDb(AcDbObjectId& id) {
  // Cleared first, so the checks below leave the caller with a null id when they fail.
  id = AcDbObjectId::kNull;
  if (!isNewObject()) return Acad::eAlreadyInDb;
  AcDbDatabase* database = m_blockId.database();
  if (database == nullptr) return Acad::eInvalidInput;
  AcDbObjectId existing;
  // Refuses a second location object. An erased one does not count, so new data can be posted
  // after eraseFromDb.
  if (acdbGetGeoDataObjId(database, existing) == Acad::eOk) return Acad::eAlreadyInDb;
  AcDbDictionary* named = nullptr;
  Acad::ErrorStatus status = database->getNamedObjectsDictionary(named, AcDb::kForWrite);
  if (status != Acad::eOk) return status;
  status = named->setAt(kGeoDataName, this, id);
  // Closed whether or not setAt worked, so the dictionary does not stay open for write.
  named->close();
  return status;
}

Acad::ErrorStatus AcDbGeoData::eraseFromDb() {
  AcDbDatabase* db = database();
  if (db == nullptr) return Acad::eNotInDatabase;
  AcDbDictionary* named = nullptr;
  Acad::ErrorStatus status = db->getNamedObjectsDictionary(named, AcDb::kForWrite);
  if (status != Acad::eOk) return status;
  // The entry goes before the object is erased, so the dictionary does not keep a name for an
  // erased object.
  named->remove(objectId());
  named->close();
  return erase(true);
}

Acad::ErrorStatus AcDbGeoData::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbObject::dwgOutFields(filer);
  filer->writeObjectId(m_blockId);
  filer->writeString(m_coordinateSystem);
  filer->writeInt32(m_coordinateType);
  filer->writePoint3d(m_designPoint);
  filer->writePoint3d(m_referencePoint);
  filer->writeInt32(m_horizontalUnits);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbGeoData::dwgInFields(AcDbDwgFiler* filer) {
  AcDbObject::dwgInFields(filer);
  // Text, type and units are read into locals and reach the members only after the filer status
  // and the type range have been checked.
  std::optional<std::wstring> system;
  Adesk::Int32 type = 0, units = 0;
  filer->readObjectId(m_blockId);
  filer->readString(system);
  filer->readInt32(type);
  filer->readPoint3d(m_designPoint);
  filer->readPoint3d(m_referencePoint);
  filer->readInt32(units);
  if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
  if (type < kCoordTypUnknown || type > kCoordTypGeographic) return Acad::eInvalidInput;
  // A missing string becomes an empty one, so the member always holds text.
  m_coordinateSystem = system.value_or(L"");
  m_coordinateType = static_cast<TypeOfCoordinates>(type);
  m_horizontalUnits = static_cast<AcDb::UnitsValue>(units);
  return Acad::eOk;
}

Acad::ErrorStatus acdbGetGeoDataObjId(AcDbDatabase* database, AcDbObjectId& id) {
  id = AcDbObjectId::kNull;
  if (database == nullptr) return Acad::eNoDatabase;
  // Reads the dictionary through ObjectAccess instead of opening it, which lets postToDb call this
  // before it opens the same dictionary for write.
  auto* named = AcDbDictionary::cast(ObjectAccess::object(database->namedObjectsDictionaryId()));
  AcDbObjectId found;
  if (named == nullptr || named->getAt(kGeoDataName, found) != Acad::eOk || found.isErased())
    return Acad::eNotInDatabase;
  id = found;
  return Acad::eOk;
}
