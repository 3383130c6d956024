// Geographic location data of a drawing: its coordinate system and the
// point that ties drawing coordinates to it. Thread-safety: main thread only.
#pragma once

#include "dbmain.h"
#include "gept2d.h"
#include "gept3d.h"
#include "acdb.h"

#include <string>

class AcDbDatabase;

class AcDbGeoData : public AcDbObject {
 public:
  enum TypeOfCoordinates { kCoordTypUnknown = 0, kCoordTypLocal = 1, kCoordTypGrid = 2, kCoordTypGeographic = 3 };
  ACRX_DECLARE_MEMBERS(AcDbGeoData);

  AcDbObjectId blockTableRecordId() const { return m_blockId; }
  Acad::ErrorStatus setBlockTableRecordId(const AcDbObjectId& blockId);
  const ACHAR* coordinateSystem() const { return m_coordinateSystem.c_str(); }
  Acad::ErrorStatus setCoordinateSystem(const ACHAR* coordinateSystem);
  TypeOfCoordinates coordinateType() const { return m_coordinateType; }
  Acad::ErrorStatus setCoordinateType(TypeOfCoordinates type);
  AcGePoint3d designPoint() const { return m_designPoint; }
  Acad::ErrorStatus setDesignPoint(const AcGePoint3d& point);
  AcGePoint3d referencePoint() const { return m_referencePoint; }
  Acad::ErrorStatus setReferencePoint(const AcGePoint3d& point);
  AcDb::UnitsValue horizontalUnits() const { return m_horizontalUnits; }
  Acad::ErrorStatus setHorizontalUnits(AcDb::UnitsValue units);

  // Adds the data to the database of its block and leaves it open for write.
  // eInvalidInput without a block; eAlreadyInDb when the object is resident
  // already or the drawing has location data already.
  Acad::ErrorStatus postToDb(AcDbObjectId& id);
  Acad::ErrorStatus eraseFromDb();

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  AcDbObjectId m_blockId;                              // the block (model space) it applies to
  std::wstring m_coordinateSystem;                     // the coordinate system (WKT or code)
  TypeOfCoordinates m_coordinateType = kCoordTypUnknown;  // kind of coordinates
  AcGePoint3d m_designPoint;                           // drawing point tied to the reference point
  AcGePoint3d m_referencePoint;                        // the same point in the coordinate system
  AcDb::UnitsValue m_horizontalUnits = AcDb::kUnitsUndefined;  // units of the coordinate system
};

// eOk with the drawing's location data id; eNotInDatabase when it has none.
Acad::ErrorStatus acdbGetGeoDataObjId(AcDbDatabase* database, AcDbObjectId& id);
