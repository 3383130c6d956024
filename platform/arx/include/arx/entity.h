// Entities: database objects with geometry, owned by a block, on a layer.
// Thread-safety: main thread only.
#pragma once

#include "arx/dbobject.h"
#include "arx/ge.h"

#include <string>

class AcDbDatabase;

// An axis-aligned box; empty until a point is added.
class AcDbExtents {
 public:
  AcDbExtents();
  AcDbExtents(const AcGePoint3d& minPoint, const AcGePoint3d& maxPoint) : m_min(minPoint), m_max(maxPoint) {}
  const AcGePoint3d& minPoint() const { return m_min; }
  const AcGePoint3d& maxPoint() const { return m_max; }
  void addPoint(const AcGePoint3d& point);
  void addExt(const AcDbExtents& other);
  bool isEmpty() const { return m_min.x > m_max.x; }

 private:
  AcGePoint3d m_min;  // least corner
  AcGePoint3d m_max;  // greatest corner
};

class AcDbEntity : public AcDbObject {
 public:
  ARX_RX_DECLARE(AcDbEntity);
  // The owning block; null before the entity is appended.
  AcDbObjectId blockId() const { return ownerId(); }
  AcDbObjectId layerId() const { return m_layerId; }
  // The layer's name, or empty while no layer is set.
  std::wstring layer() const;
  // eOk; eInvalidInput for an id that is not a layer of a database.
  Acad::ErrorStatus setLayer(AcDbObjectId layerId, Adesk::Boolean doSubents = true,
                             bool allowHiddenLayer = false);
  // By name in the entity's (or the working) database; eKeyNotFound when absent.
  Acad::ErrorStatus setLayer(const ACHAR* layerName, Adesk::Boolean doSubents = true,
                             bool allowHiddenLayer = false);
  // Takes the database's current layer (the working database when null).
  void setDatabaseDefaults(AcDbDatabase* database = nullptr);
  // The entity's extents; eNotApplicable when it has none.
  virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  AcDbObjectId m_layerId;  // the entity's layer, or null
};

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
