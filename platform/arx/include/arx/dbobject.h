// Database objects, their open/close discipline and their reactors.
//
// An object of a database is reached through its id with acdbOpenObject and
// given back with close(). The host keeps the discipline of the real program:
// - any number of readers, or one writer; an object open for write cannot be
//   opened again (eWasOpenedForWrite), one open for read cannot be opened for
//   write (eWasOpenedForRead) until closed;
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
// Transient reactors (addReactor) are notified first, in the order added,
// then persistent reactors (addPersistentReactor: ids of objects that are
// reactors themselves), in the order added.
// Thread-safety: main thread only.
#pragma once

#include "arx/dbid.h"
#include "arx/rxobject.h"

#include <vector>

class AcDbDwgFiler;
class AcDbObject;

namespace AcDb {

enum OpenMode {
  kForRead = 0,
  kForWrite = 1,
  kForNotify = 2,
};

}  // namespace AcDb

class AcDbObjectReactor : public AcRxObject {
 public:
  ARX_RX_DECLARE(AcDbObjectReactor);
  virtual void erased(const AcDbObject* object, Adesk::Boolean erasing = true);
  virtual void modified(const AcDbObject* object);
  virtual void goodbye(const AcDbObject* object);
  virtual void openedForModify(const AcDbObject* object);
  virtual void objectClosed(AcDbObjectId id);
};

class AcDbObject : public AcRxObject {
 public:
  ARX_RX_DECLARE(AcDbObject);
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
