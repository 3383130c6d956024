// The drawing database: objects and their reactors, entities, and the database.
#pragma once

#include "acdb.h"
#include "dbapserv.h"
#include "dbid.h"
#include "drawable.h"
#include "gept2d.h"
#include "gept3d.h"
#include "rxobject.h"

#include <memory>
#include <string>
#include <vector>
// Database objects, their open/close discipline and their reactors.
//
// An object of a database is reached through its id with acdbOpenObject and
// given back with close(). The host keeps the discipline of the real program:
// - any number of readers, or one writer; an object open for write cannot be
//   opened again (eWasOpenForWrite), one open for read cannot be opened for
//   write (eWasOpenForRead) until closed;
// - an erased object opens only when asked to (otherwise eWasErased);
// - the null id gives eNullObjectId; the wrong class eNotThatKindOfClass;
// - a new object (made with new) is open for write until it is added to a
//   database and closed; until added it may be deleted, afterwards never;
// - setters need the object open for write; one that is not is refused (and
//   counted, see arx/host_test_hooks.h).
// Notifications:
// - erased(obj, erasing) on every erase and un-erase, at once;
// - modified(obj) when an object open for write and changed is closed,
//   after it is closed;
// - goodbye(obj) when the object is destroyed.
// While its database records undo and an undo group is open (a command, or
// a document lock taken outside one), an object opened for write has its
// former state recorded once per group, and a new object is recorded as
// created; closing a changed object sets bit 1 of the drawing's DBMOD.
// Transient reactors (addReactor) are notified first, in the order added,
// then persistent reactors (addPersistentReactor: ids of objects that are
// reactors themselves), in the order added.
// Thread-safety: main thread only.

class AcDbDwgFiler;
class AcDbObject;

class AcDbObjectReactor : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbObjectReactor);
  virtual void erased(const AcDbObject* object, Adesk::Boolean erasing = true);
  virtual void modified(const AcDbObject* object);
  virtual void goodbye(const AcDbObject* object);
  virtual void openedForModify(const AcDbObject* object);
  virtual void objectClosed(AcDbObjectId id);
};

// Every object is a drawable: the graphics system draws an entity through
// the host's own rendering of it (AcGiGeometry::draw).
class AcDbObject : public AcGiDrawable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbObject);
  AcDbObject();
  ~AcDbObject() override;
  AcDbObject(const AcDbObject&) = delete;
  AcDbObject& operator=(const AcDbObject&) = delete;

  AcDbObjectId objectId() const;
  AcDbObjectId ownerId() const { return m_ownerId; }
  virtual Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
  AcDbDatabase* database() const;
  Adesk::UInt64 handle() const;

  // Gives the object back after acdbOpenObject (or after it was added to a
  // database). eOk; eNotInDatabase for an object never added to a database.
  Acad::ErrorStatus close();
  Acad::ErrorStatus upgradeOpen();
  Acad::ErrorStatus downgradeOpen();
  bool isReadEnabled() const;
  bool isWriteEnabled() const;
  bool isNotifyEnabled() const { return false; }
  bool isNewObject() const;
  // eOk; eNotOpenForWrite, or eWasNotErased / eWasErased for no change.
  Acad::ErrorStatus erase(Adesk::Boolean erasing = true);
  bool isErased() const { return m_erased; }

  // The object's extension dictionary, or null; creating needs the object
  // open for write and a database (eAlreadyInDb when it has one).
  AcDbObjectId extensionDictionary() const { return m_extensionDictionary; }
  Acad::ErrorStatus createExtensionDictionary();

  // AcGiDrawable: a resident object is persistent and drawn by the host.
  Adesk::Boolean isPersistent() const override { return m_slot != nullptr; }
  AcDbObjectId id() const override { return objectId(); }
  Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* traits) override;
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* worldDraw) override;
  void subViewportDraw(AcGiViewportDraw* viewportDraw) override;

  // Transient reactors; adding needs the object open (or new), removing never does.
  Acad::ErrorStatus addReactor(AcDbObjectReactor* reactor) const;
  Acad::ErrorStatus removeReactor(AcDbObjectReactor* reactor) const;
  // Persistent reactors; the object must be open for write.
  Acad::ErrorStatus addPersistentReactor(AcDbObjectId reactorId);
  Acad::ErrorStatus removePersistentReactor(AcDbObjectId reactorId);
  bool hasPersistentReactor(AcDbObjectId reactorId) const;
  std::vector<AcDbObjectId> persistentReactors() const { return m_persistentReactors; }

  // Notifications to an object that is a persistent reactor of another.
  virtual void erased(const AcDbObject* object, Adesk::Boolean erasing = true);
  virtual void modified(const AcDbObject* object);

  // Filing of the object's own fields; each class first files its base's.
  virtual Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const;
  virtual Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer);

 protected:
  // For setters: true when the object is open for write, and marks it changed.
  bool beginChange();
  // For getters of an object that must be open (or new).
  bool readable() const;

 private:
  friend struct arx_host::ObjectAccess;
  arx_host::ObjectSlot* m_slot = nullptr;               // identity once in a database; null before
  AcDbObjectId m_ownerId;                                // the owning object, or null
  int m_readers = 0;                                     // open-for-read count
  bool m_writer = true;                                  // open for write (new objects are)
  bool m_changed = false;                                // changed since opened for write
  bool m_erased = false;                                 // erased
  AcDbObjectId m_extensionDictionary;                    // its extension dictionary, or null
  mutable std::vector<AcDbObjectReactor*> m_reactors;    // transient reactors, in the order added; not owned
  std::vector<AcDbObjectId> m_persistentReactors;        // persistent reactors, in the order added
};

namespace arx_detail {
// Opens the object of `id` checking that it is a `wanted` (or below).
Acad::ErrorStatus openObject(AcDbObject*& object, AcDbObjectId id, const AcRxClass* wanted, AcDb::OpenMode mode,
                             bool openErased);
}  // namespace arx_detail

template <class T>
Acad::ErrorStatus acdbOpenObject(T*& object, AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead,
                                 bool openErased = false) {
  AcDbObject* opened = nullptr;
  Acad::ErrorStatus status = arx_detail::openObject(opened, id, T::desc(), mode, openErased);
  object = status == Acad::eOk ? static_cast<T*>(opened) : nullptr;
  return status;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& object, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);

// Entities: database objects with geometry, owned by a block, on a layer.
// Thread-safety: main thread only.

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
  ACRX_DECLARE_MEMBERS(AcDbEntity);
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
  // An invisible entity is never drawn, whatever its layer.
  AcDb::Visibility visibility() const { return m_visibility; }
  Acad::ErrorStatus setVisibility(AcDb::Visibility newVal, Adesk::Boolean doSubents = true);
  // The entity's extents; eNotApplicable when it has none.
  virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
  // The drawable's view of the same extents: false when it has none.
  bool bounds(AcDbExtents& extents) const override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  AcDbObjectId m_layerId;                          // the entity's layer, or null
  AcDb::Visibility m_visibility = AcDb::kVisible;  // drawn or not
};

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);

// The drawing database and the host application services.
//
// A database owns its objects; each has a stable id and a handle. A new
// database has a named object dictionary, a block table with *Model_Space
// and *Paper_Space, a layer table with layer "0", and the layouts "Model"
// and "Layout1" in the ACAD_LAYOUT dictionary. Model space is current
// (TILEMODE 1). Thread-safety: main thread only.

class AcDbBlockTable;
class AcDbLayerTable;
class AcDbDictionary;

namespace arx_host {
struct DatabaseState;
}

class AcDbDatabase : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbDatabase);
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

  // While disabled, objects opened for write record nothing for undo.
  void disableUndoRecording(bool disable);
  bool undoRecording() const;

 private:
  friend struct arx_host::ObjectAccess;
  friend struct arx_host::DatabaseState;
  std::unique_ptr<arx_host::DatabaseState> m_state;  // objects, header and view state
};
