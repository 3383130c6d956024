/*
 * Runs the life of a database object: the slot its id points to, opening and closing, change
 * tracking, reactors, erasing, and writing or reading its common fields. An object is open to one
 * writer or to several readers, not both. `openObject` checks and marks the opening, setters go
 * through `beginChange`, and `close` or `downgradeOpen` then reports the modification to reactors.
 * An erased object stays resident and can be unerased; deletion belongs to the database. Slots are
 * not given back, so an id stays readable after its object is gone.
 */
#include "dbmain.h"

#include "dbdict.h"
#include "dbfiler.h"
#include "dbsymtb.h"
#include "database_state.h"
#include "host_services.h"
#include "object_slot.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <mutex>
#include <new>

using arx_host::ObjectAccess;
using arx_host::ObjectSlot;

namespace arx_host {

// All databases draw on this one arena, hence the lock. Slots are handed out in order and not
// returned, so the 256 << 20 = 268435456 bytes bound the number of slots over the whole run; past
// that, `std::bad_alloc` is thrown. A slot's address stays fixed, which lets ids hold it as a
// plain pointer.
ObjectSlot* newSlot() {
  // One reservation for every slot of the process: pages are committed only
  // as slots are used, and all slots differ in their low 32 bits.
  static constexpr std::size_t kReserved = std::size_t{256} << 20;
  static std::mutex mutex;
  static ObjectSlot* arena = nullptr;
  static std::size_t used = 0;
  std::lock_guard lock(mutex);
  if (arena == nullptr) {
#ifdef _WIN32
    void* block = VirtualAlloc(nullptr, kReserved, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr) throw std::bad_alloc();
#else
    void* block = mmap(nullptr, kReserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
#endif
    arena = static_cast<ObjectSlot*>(block);
  }
  if ((used + 1) * sizeof(ObjectSlot) > kReserved) throw std::bad_alloc();
  return new (arena + used++) ObjectSlot();
}

}  // namespace arx_host

// ---- AcDbObjectId ----

bool AcDbObjectId::isValid() const { return m_slot != nullptr && m_slot->database != nullptr; }
// A null id is not erased, but an id whose object has been deleted is; callers that care about
// null must test for it separately.
bool AcDbObjectId::isErased() const {
  return m_slot != nullptr && (m_slot->object == nullptr || m_slot->object->isErased());
}
AcDbDatabase* AcDbObjectId::database() const { return m_slot != nullptr ? m_slot->database : nullptr; }
AcRxClass* AcDbObjectId::objectClass() const {
  return m_slot != nullptr && m_slot->object != nullptr ? m_slot->object->isA() : nullptr;
}
Adesk::UInt64 AcDbObjectId::handle() const { return m_slot != nullptr ? m_slot->handle : 0; }

// ---- AcDbObjectReactor ----

ACRX_NO_CONS_DEFINE_MEMBERS(AcDbObjectReactor, AcRxObject)
void AcDbObjectReactor::erased(const AcDbObject*, Adesk::Boolean) {}
void AcDbObjectReactor::modified(const AcDbObject*) {}
void AcDbObjectReactor::goodbye(const AcDbObject*) {}
void AcDbObjectReactor::openedForModify(const AcDbObject*) {}
void AcDbObjectReactor::objectClosed(AcDbObjectId) {}

// ---- AcDbObject ----

ACRX_NO_CONS_DEFINE_MEMBERS(AcDbObject, AcGiDrawable)

namespace {

// Calls `notify` on each transient reactor still added when its turn comes,
// then on each persistent reactor object that exists and is not erased.
template <class Transient, class Persistent>
void notifyAll(const AcDbObject* object, std::vector<AcDbObjectReactor*>& reactors,
               const std::vector<AcDbObjectId>& persistent, Transient transientCall, Persistent persistentCall) {
  // Callbacks may add or remove reactors, so the loop runs over a copy and looks each reactor up
  // in the live list before calling it. With A and B added, if A removes B, B is skipped; a
  // reactor added meanwhile waits for the next notification.
  std::vector<AcDbObjectReactor*> snapshot = reactors;
  for (AcDbObjectReactor* reactor : snapshot)
    if (std::find(reactors.begin(), reactors.end(), reactor) != reactors.end()) transientCall(reactor);
  // The ids are copied for the same reason, and each is resolved at its turn, because an earlier
  // callback may have erased the target.
  std::vector<AcDbObjectId> ids = persistent;
  for (AcDbObjectId id : ids) {
    AcDbObject* target = ObjectAccess::object(id);
    if (target != nullptr && target != object && !target->isErased()) persistentCall(target);
  }
}

}  // namespace

AcDbObject::AcDbObject() = default;

// Three cases meet here. An object outside any database just says goodbye. A resident one deleted
// directly is reported as misuse, and its owning pointer is released so that it is not deleted
// twice. One deleted by its closing database says nothing, since the database has already sent
// goodbye.
AcDbObject::~AcDbObject() {
  if (m_slot != nullptr && m_slot->database != nullptr) {
    auto& state = ObjectAccess::state(m_slot->database);
    if (!state.destroying) {
      arx_host::reportMisuse(std::wstring(L"delete of a database-resident ") + isA()->name());
      for (auto& owned : state.objects)
        if (owned.get() == this) (void)owned.release();
    }
    m_slot->object = nullptr;
  }
  if (m_slot == nullptr || m_slot->database == nullptr || !ObjectAccess::state(m_slot->database).destroying) {
    std::vector<AcDbObjectReactor*> snapshot = m_reactors;
    for (AcDbObjectReactor* reactor : snapshot) reactor->goodbye(this);
  }
}

AcDbObjectId AcDbObject::objectId() const { return ObjectAccess::idOf(m_slot); }
AcDbDatabase* AcDbObject::database() const { return m_slot != nullptr ? m_slot->database : nullptr; }
Adesk::UInt64 AcDbObject::handle() const { return m_slot != nullptr ? m_slot->handle : 0; }

Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_ownerId = owner;
  return Acad::eOk;
}

bool AcDbObject::isReadEnabled() const { return m_readers > 0 || m_writer; }
bool AcDbObject::isWriteEnabled() const { return m_writer; }
bool AcDbObject::isNewObject() const { return m_slot == nullptr; }
bool AcDbObject::readable() const { return m_slot == nullptr || m_readers > 0 || m_writer; }

// Setters call this before they change anything. The first change of a write session on a resident
// object sends `openedForModify` while the old values are still in place; later changes in the
// same session send nothing.
bool AcDbObject::beginChange() {
  if (!m_writer) {
    arx_host::reportMisuse(std::wstring(L"change of a ") + isA()->name() + L" not open for write");
    return false;
  }
  if (!m_changed && m_slot != nullptr) {
    // Set before notifying, so a reactor that changes the object from the callback does not start
    // the notification again.
    m_changed = true;
    notifyAll(this, m_reactors, {}, [&](AcDbObjectReactor* r) { r->openedForModify(this); }, [](AcDbObject*) {});
  }
  m_changed = true;
  return true;
}

Acad::ErrorStatus AcDbObject::close() {
  if (m_slot == nullptr) return Acad::eNotInDatabase;
  if (m_writer) {
    bool changed = m_changed;
    // The write state is dropped before a reactor runs, so a callback can open the object again,
    // for writing too. `modified` comes before `objectClosed`, and is left out when nothing
    // changed.
    m_writer = false;
    m_changed = false;
    AcDbObjectId id = objectId();
    if (changed) {
      arx_host::markChanged(database());
      ObjectAccess::notifyModified(this);
    }
    notifyAll(this, m_reactors, {}, [&](AcDbObjectReactor* r) { r->objectClosed(id); }, [](AcDbObject*) {});
    return Acad::eOk;
  }
  if (m_readers > 0) {
    if (--m_readers == 0) {
      AcDbObjectId id = objectId();
      notifyAll(this, m_reactors, {}, [&](AcDbObjectReactor* r) { r->objectClosed(id); }, [](AcDbObject*) {});
    }
    return Acad::eOk;
  }
  return Acad::eNotOpenForRead;
}

Acad::ErrorStatus AcDbObject::upgradeOpen() {
  if (m_writer) return Acad::eWasOpenForWrite;
  if (m_readers == 0) return Acad::eNotOpenForRead;
  // The caller must be the sole reader: at a count of 1 it turns into the writer, while at 2
  // someone else is still reading.
  if (m_readers > 1) return Acad::eWasOpenForRead;
  if (!arx_host::writeAllowed(database())) return Acad::eLockViolation;
  // As an open for write: an entity on a locked layer stays as it is.
  if (auto* entity = AcDbEntity::cast(this)) {
    auto* layer = AcDbLayerTableRecord::cast(ObjectAccess::object(entity->layerId()));
    if (layer != nullptr && layer->isLocked()) return Acad::eOnLockedLayer;
  }
  arx_host::recordBeforeWrite(this);
  m_readers = 0;
  m_writer = true;
  m_changed = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
  if (!m_writer || m_slot == nullptr) return Acad::eNotOpenForWrite;
  bool changed = m_changed;
  m_writer = false;
  m_changed = false;
  // The writer becomes the one reader, so the object stays open: reactors hear `modified` but not
  // `objectClosed`.
  m_readers = 1;
  if (changed) {
    arx_host::markChanged(database());
    ObjectAccess::notifyModified(this);
  }
  return Acad::eOk;
}

// Erasing sets a flag and keeps the object, so passing false brings it back. Reactors are told at
// once rather than at close, and `m_changed` is not touched, so an erase alone sends no `modified`
// when the object is closed.
Acad::ErrorStatus AcDbObject::erase(Adesk::Boolean erasing) {
  if (m_slot == nullptr) return Acad::eNotInDatabase;
  if (!m_writer) return Acad::eNotOpenForWrite;
  if (erasing == m_erased) return erasing ? Acad::eWasErased : Acad::eWasNotErased;
  m_erased = erasing;
  arx_host::markChanged(database());
  ObjectAccess::notifyErased(this, erasing);
  return Acad::eOk;
}

void ObjectAccess::notifyErased(AcDbObject* object, bool erasing) {
  notifyAll(object, object->m_reactors, object->m_persistentReactors,
            [&](AcDbObjectReactor* r) { r->erased(object, erasing); },
            [&](AcDbObject* reactor) { reactor->erased(object, erasing); });
}

void ObjectAccess::notifyModified(AcDbObject* object) {
  notifyAll(object, object->m_reactors, object->m_persistentReactors,
            [&](AcDbObjectReactor* r) { r->modified(object); }, [&](AcDbObject* reactor) { reactor->modified(object); });
}

Acad::ErrorStatus AcDbObject::createExtensionDictionary() {
  if (m_slot == nullptr) return Acad::eNotInDatabase;
  if (!m_extensionDictionary.isNull() && !m_extensionDictionary.isErased()) return Acad::eAlreadyInDb;
  if (!m_writer) return Acad::eNotOpenForWrite;
  auto* dictionary = new AcDbDictionary();
  AcDbObjectId id;
  // If the add is refused, the dictionary is still this method's to delete. If it succeeds, the
  // database owns it and it must be closed below, as adding leaves it open for write.
  Acad::ErrorStatus status = database()->addAcDbObject(id, dictionary);
  if (status != Acad::eOk) {
    delete dictionary;
    return status;
  }
  ObjectAccess::setOwnerQuietly(dictionary, objectId());
  dictionary->close();
  beginChange();
  m_extensionDictionary = id;
  return Acad::eOk;
}

// The host draws database objects itself (AcGiGeometry::draw hands an entity
// to the host's rendering); as drawables they draw nothing of their own.
Adesk::UInt32 AcDbObject::subSetAttributes(AcGiDrawableTraits*) { return kDrawableNone; }
Adesk::Boolean AcDbObject::subWorldDraw(AcGiWorldDraw*) { return true; }
void AcDbObject::subViewportDraw(AcGiViewportDraw*) {}

Acad::ErrorStatus AcDbObject::addReactor(AcDbObjectReactor* reactor) const {
  if (reactor == nullptr) return Acad::eNullObjectPointer;
  if (!readable()) return Acad::eNotOpenForRead;
  // Adding a reactor twice succeeds but has the effect of one, so it is called once per
  // notification and one removal takes it off.
  if (std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end()) m_reactors.push_back(reactor);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::removeReactor(AcDbObjectReactor* reactor) const {
  // Taking a reactor off never needs the object open: a reactor may leave
  // from inside a notification, or as it goes.
  auto found = std::find(m_reactors.begin(), m_reactors.end(), reactor);
  if (found == m_reactors.end()) return Acad::eKeyNotFound;
  m_reactors.erase(found);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::addPersistentReactor(AcDbObjectId reactorId) {
  if (reactorId.isNull()) return Acad::eNullObjectId;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  if (!hasPersistentReactor(reactorId)) m_persistentReactors.push_back(reactorId);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::removePersistentReactor(AcDbObjectId reactorId) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  auto found = std::find(m_persistentReactors.begin(), m_persistentReactors.end(), reactorId);
  if (found == m_persistentReactors.end()) return Acad::eKeyNotFound;
  m_persistentReactors.erase(found);
  return Acad::eOk;
}

bool AcDbObject::hasPersistentReactor(AcDbObjectId reactorId) const {
  return std::find(m_persistentReactors.begin(), m_persistentReactors.end(), reactorId) != m_persistentReactors.end();
}

void AcDbObject::erased(const AcDbObject*, Adesk::Boolean) {}
void AcDbObject::modified(const AcDbObject*) {}

// The order must match `dwgInFields`: owner, reactor count, reactor ids and, from format 2 on, the
// extension dictionary.
Acad::ErrorStatus AcDbObject::dwgOutFields(AcDbDwgFiler* filer) const {
  filer->writeObjectId(m_ownerId);
  filer->writeInt32(static_cast<Adesk::Int32>(m_persistentReactors.size()));
  for (AcDbObjectId id : m_persistentReactors) filer->writeObjectId(id);
  // An erased dictionary is written as null, except to the undo filer, which gets the id itself so
  // that reading it back restores the link.
  if (filer->drawingFormat() >= 2)
    filer->writeObjectId(m_extensionDictionary.isErased() && filer->filerType() != AcDb::kUndoFiler
                             ? AcDbObjectId::kNull
                             : m_extensionDictionary);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbObject::dwgInFields(AcDbDwgFiler* filer) {
  filer->readObjectId(m_ownerId);
  Adesk::Int32 count = 0;
  // The count comes from the input, so it is bounded before it drives the loop: 0 is valid,
  // 1,000,001 is refused.
  if (filer->readInt32(count) != Acad::eOk || count < 0 || count > 1'000'000) return Acad::eInvalidInput;
  m_persistentReactors.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    AcDbObjectId id;
    if (filer->readObjectId(id) != Acad::eOk) break;
    if (!id.isNull()) m_persistentReactors.push_back(id);
  }
  m_extensionDictionary = AcDbObjectId::kNull;
  if (filer->drawingFormat() >= 2) filer->readObjectId(m_extensionDictionary);
  return filer->filerStatus();
}

// ---- opening ----

Acad::ErrorStatus arx_detail::openObject(AcDbObject*& object, AcDbObjectId id, const AcRxClass* wanted,
                                         AcDb::OpenMode mode, bool openErased) {
  object = nullptr;
  if (id.isNull()) return Acad::eNullObjectId;
  AcDbObject* target = ObjectAccess::object(id);
  if (target == nullptr) return Acad::eWasErased;
  if (target->isErased() && !openErased) return Acad::eWasErased;
  if (wanted != nullptr && !target->isKindOf(wanted)) return Acad::eNotThatKindOfClass;
  // A writer shuts out everyone else, and readers shut out a writer. Otherwise readers share the
  // object, and an open that already finds 256 of them is refused.
  if (ObjectAccess::isOpenForWrite(target)) return Acad::eWasOpenForWrite;
  if (mode == AcDb::kForWrite) {
    if (ObjectAccess::readers(target) > 0) return Acad::eWasOpenForRead;
    if (!arx_host::writeAllowed(target->database())) return Acad::eLockViolation;
    if (auto* entity = AcDbEntity::cast(target)) {
      auto* layer = AcDbLayerTableRecord::cast(ObjectAccess::object(entity->layerId()));
      if (layer != nullptr && layer->isLocked()) return Acad::eOnLockedLayer;
    }
    // Runs once nothing can refuse the open any more, and before the caller can change the object.
    arx_host::recordBeforeWrite(target);
  } else if (ObjectAccess::readers(target) >= 256) {
    return Acad::eAtMaxReaders;
  }
  ObjectAccess::markOpened(target, mode == AcDb::kForWrite);
  object = target;
  return Acad::eOk;
}

// With no class asked for, an object of any kind is accepted.
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& object, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return arx_detail::openObject(object, id, nullptr, mode, openErased);
}
