// The drawing database and the host application services.
//
// A database owns its objects; each has a stable id and a handle. A new
// database has a named object dictionary, a block table with *Model_Space
// and *Paper_Space, a layer table with layer "0", and the layouts "Model"
// and "Layout1" in the ACAD_LAYOUT dictionary. Model space is current
// (TILEMODE 1). Thread-safety: main thread only.
#pragma once

#include "arx/dbobject.h"
#include "arx/ge.h"

#include <memory>

class AcDbBlockTable;
class AcDbLayerTable;
class AcDbDictionary;

namespace arx_host {
struct DatabaseState;
}

#define ACDB_MODEL_SPACE L"*Model_Space"
#define ACDB_PAPER_SPACE L"*Paper_Space"

class AcDbDatabase : public AcRxObject {
 public:
  ARX_RX_DECLARE(AcDbDatabase);
  // `buildDefaultDrawing` false makes an empty database for reading a file into.
  explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
  ~AcDbDatabase() override;
  AcDbDatabase(const AcDbDatabase&) = delete;
  AcDbDatabase& operator=(const AcDbDatabase&) = delete;

  // Makes a new object resident, owned by the database, and leaves it open
  // for write. eAlreadyInDb for an object of a database already.
  Acad::ErrorStatus addAcDbObject(AcDbObject* object);
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* object);

  Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode);
  Acad::ErrorStatus getLayoutDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode);
  AcDbObjectId blockTableId() const;
  AcDbObjectId layerTableId() const;
  AcDbObjectId namedObjectsDictionaryId() const;
  AcDbObjectId layoutDictionaryId() const;
  AcDbObjectId modelSpaceId() const;

  // The block of the space the user draws in: model space while TILEMODE is
  // 1 or a floating viewport is active, else the current layout's block.
  AcDbObjectId currentSpaceId() const;
  // The current layer, used by AcDbEntity::setDatabaseDefaults.
  AcDbObjectId clayer() const;
  Acad::ErrorStatus setClayer(AcDbObjectId layerId);
  bool tilemode() const;
  AcGePoint2d limmin() const;
  AcGePoint2d limmax() const;
  Acad::ErrorStatus setLimmin(const AcGePoint2d& point);
  Acad::ErrorStatus setLimmax(const AcGePoint2d& point);
  // The extents of the current space's entities; (1e20,1e20,1e20) and
  // (-1e20,-1e20,-1e20) while it has none.
  AcGePoint3d extmin() const;
  AcGePoint3d extmax() const;

 private:
  friend struct arx_host::ObjectAccess;
  friend struct arx_host::DatabaseState;
  std::unique_ptr<arx_host::DatabaseState> m_state;  // objects, header and view state
};

class AcDbHostApplicationServices : public AcRxObject {
 public:
  ARX_RX_DECLARE(AcDbHostApplicationServices);
  static AcDbHostApplicationServices* getRefPtr();
  // The database that database operations without one apply to; the
  // current document's, or null.
  AcDbDatabase* workingDatabase() const { return m_working; }
  void setWorkingDatabase(AcDbDatabase* database) { m_working = database; }

 private:
  AcDbDatabase* m_working = nullptr;  // not owned
};

AcDbHostApplicationServices* acdbHostApplicationServices();
