// The host's record behind an object id, and internal access to objects.
#pragma once

#include "dbmain.h"
#include "imgdef.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace arx_host {

struct DatabaseState;
struct HostImage;

// One per object ever added to a database; never freed, so that ids stay
// comparable and answer "erased" after their database is gone. All slots lie
// in one reserved block of memory, so their low 32 bits are unique.
struct ObjectSlot {
  AcDbObject* object = nullptr;      // the resident object; null once destroyed
  AcDbDatabase* database = nullptr;  // its database; null once destroyed
  std::uint64_t handle = 0;          // the object's handle in its database
};

// A fresh slot. Thread-safe.
ObjectSlot* newSlot();

// The internals of ids, objects and databases, for the host's own code.
struct ObjectAccess {
  static ObjectSlot* slot(AcDbObjectId id) { return id.m_slot; }
  static AcDbObjectId idOf(ObjectSlot* slot) {
    AcDbObjectId id;
    id.m_slot = slot;
    return id;
  }
  static ObjectSlot* slot(const AcDbObject* object) { return object->m_slot; }
  static void attach(AcDbObject* object, ObjectSlot* slot) { object->m_slot = slot; }
  // The resident object of an id, erased or not; null when there is none.
  static AcDbObject* object(AcDbObjectId id) { return id.m_slot != nullptr ? id.m_slot->object : nullptr; }
  static DatabaseState& state(const AcDbDatabase* database) { return *database->m_state; }
  static bool isOpen(const AcDbObject* object) { return object->m_readers > 0 || object->m_writer; }
  static bool isOpenForWrite(const AcDbObject* object) { return object->m_writer; }
  static int readers(const AcDbObject* object) { return object->m_readers; }
  static void setErasedQuietly(AcDbObject* object, bool erased) { object->m_erased = erased; }
  // Closes a freshly read object without notifications.
  static void closeQuietly(AcDbObject* object) {
    object->m_writer = false;
    object->m_readers = 0;
    object->m_changed = false;
  }
  static void markOpened(AcDbObject* object, bool forWrite) {
    if (forWrite) {
      object->m_writer = true;
      object->m_changed = false;
    } else {
      ++object->m_readers;
    }
  }
  static void transientReactors(const AcDbObject* object, std::vector<AcDbObjectReactor*>& out) {
    out = object->m_reactors;
  }
  static void setOwnerQuietly(AcDbObject* object, AcDbObjectId owner) { object->m_ownerId = owner; }
  // The notifications of an erase or un-erase, and of a change, to the
  // object's reactors (transient, then persistent).
  static void notifyErased(AcDbObject* object, bool erasing);
  static void notifyModified(AcDbObject* object);
  static std::shared_ptr<const HostImage> pixels(const AcDbRasterImageDef* definition);
  static bool loadedWhenSaved(const AcDbRasterImageDef* definition);
  static void bumpDefinitionRevision(AcDbObject* image);
  static Adesk::UInt32 definitionRevision(const AcDbObject* image);
};

}  // namespace arx_host
