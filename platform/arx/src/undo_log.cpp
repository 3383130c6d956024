/*
 * Records object states while a group is open and plays them back on undo. Object state is
 * captured by letting an object file itself into a MemoryFiler, and restored by letting it read
 * the same values back, so the code needs no knowledge of object types. The begin and end calls
 * bracket the recording and must balance, the two record functions fill the open group, and
 * undoLastGroups consumes closed ones. The log sits in the database's state beside the DBMOD flag
 * and the save counter, which undo also uses.
 */
#include "undo_log.h"

#include "dbfiler.h"
#include "database_state.h"
#include "host_services.h"
#include "object_slot.h"

#include <algorithm>

namespace arx_host {

namespace {

// Files fields into and out of memory, for the undo record.
// Thread-safety: one filer is used by one thread.
class MemoryFiler final : public AcDbDwgFiler {
 public:
  // Works on the caller's vector by reference: writes append to it and reads advance through it
  // from the start. An object must therefore read its fields in the order and with the types it
  // wrote.
  explicit MemoryFiler(std::vector<FiledValue>& values) : m_values(values) {}
  Acad::ErrorStatus filerStatus() const override { return m_status; }
  AcDb::FilerType filerType() const override { return AcDb::kUndoFiler; }
  Acad::ErrorStatus writeBool(bool value) override { return put(value); }
  Acad::ErrorStatus writeInt32(Adesk::Int32 value) override { return put(value); }
  Acad::ErrorStatus writeDouble(double value) override { return put(value); }
  Acad::ErrorStatus writeString(const std::optional<std::wstring>& value) override { return put(value); }
  Acad::ErrorStatus writeObjectId(AcDbObjectId value) override { return put(value); }
  Acad::ErrorStatus readBool(bool& value) override { return get(value); }
  Acad::ErrorStatus readInt32(Adesk::Int32& value) override { return get(value); }
  Acad::ErrorStatus readDouble(double& value) override { return get(value); }
  Acad::ErrorStatus readString(std::optional<std::wstring>& value) override { return get(value); }
  Acad::ErrorStatus readObjectId(AcDbObjectId& value) override { return get(value); }

 private:
  template <class T>
  Acad::ErrorStatus put(const T& value) {
    m_values.emplace_back(value);
    return m_status;
  }
  template <class T>
  Acad::ErrorStatus get(T& value) {
    if (m_status != Acad::eOk) return m_status;
    // Running out of values or meeting another type, such as a double wanted where an Int32 was
    // filed, sets an error that sticks. Later reads then fail as well and leave their targets
    // untouched.
    if (m_next >= m_values.size() || !std::holds_alternative<T>(m_values[m_next])) {
      m_status = Acad::eInvalidInput;
      return m_status;
    }
    value = std::get<T>(m_values[m_next++]);
    return m_status;
  }
  std::vector<FiledValue>& m_values;       // the filed fields
  std::size_t m_next = 0;                  // next field to read
  Acad::ErrorStatus m_status = Acad::eOk;  // first error
};

std::vector<FiledValue> fieldsOf(const AcDbObject* object) {
  std::vector<FiledValue> values;
  MemoryFiler filer(values);
  object->dwgOutFields(&filer);
  return values;
}

// Returns the log only when something may be recorded: the object belongs to a database, a group
// is open, and recording is neither disabled nor suspended by an undo.
UndoLog* recordingLog(AcDbObject* object) {
  AcDbDatabase* database = object->database();
  if (database == nullptr) return nullptr;
  UndoLog& log = ObjectAccess::state(database).undo;
  if (log.disabled || log.undoing || !log.open) return nullptr;
  return &log;
}

// Notes `id` as recorded in the group; false when it was already.
bool firstRecord(UndoGroup& group, AcDbObjectId id) { return group.recorded.insert(id).second; }

void restore(const UndoRecord& record) {
  AcDbObject* object = ObjectAccess::object(record.id);
  if (object == nullptr) return;
  // An object someone holds open is reported and left as it is. Its record is still used up,
  // because the group has already left the log.
  if (ObjectAccess::isOpen(object)) {
    reportMisuse(std::wstring(L"undo of an open ") + object->isA()->name());
    return;
  }
  if (record.created) {
    // An object that was already erased again needs no change, and so no notification.
    if (!object->isErased()) {
      ObjectAccess::setErasedQuietly(object, true);
      ObjectAccess::notifyErased(object, true);
    }
    return;
  }
  // Comparing first avoids a modified notification for an object that was opened for write but
  // ended up unchanged.
  if (fieldsOf(object) != record.fields) {
    // The filer wants a vector it may write to, and the record is const, hence the copy.
    std::vector<FiledValue> values = record.fields;
    MemoryFiler filer(values);
    object->dwgInFields(&filer);
    ObjectAccess::notifyModified(object);
  }
  if (object->isErased() != record.wasErased) {
    ObjectAccess::setErasedQuietly(object, record.wasErased);
    ObjectAccess::notifyErased(object, record.wasErased);
  }
}

}  // namespace

void beginUndoGroup(AcDbDatabase* database, const std::wstring& name) {
  if (database == nullptr) return;
  DatabaseState& state = ObjectAccess::state(database);
  // Only the outermost call opens a group. Nested ones just raise the depth, and their names are
  // dropped.
  if (state.undo.depth++ > 0) return;
  state.undo.open = UndoGroup{{}, {}, name, state.dbmod, state.saves};
}

void endUndoGroup(AcDbDatabase* database) {
  if (database == nullptr) return;
  UndoLog& log = ObjectAccess::state(database).undo;
  // A nested end only lowers the depth, and an end without a begin is ignored, so the depth cannot
  // fall below zero.
  if (log.depth == 0 || --log.depth > 0) return;
  if (log.open && !log.open->records.empty()) log.groups.push_back(std::move(*log.open));
  log.open.reset();
  // The oldest groups go first once there are many: a long session (a
  // timer's lock every few hundred milliseconds) must not grow without end.
  constexpr std::size_t kMostGroups = 1000;
  if (log.groups.size() > kMostGroups)
    log.groups.erase(log.groups.begin(), log.groups.begin() + static_cast<long>(log.groups.size() - kMostGroups));
}

// Must run before the object changes, because it files the fields as they are now. Later calls for
// the same object in the group do nothing, so the oldest state is kept.
void recordBeforeWrite(AcDbObject* object) {
  UndoLog* log = recordingLog(object);
  if (log == nullptr || !firstRecord(*log->open, object->objectId())) return;
  log->open->records.push_back({object->objectId(), false, object->isErased(), fieldsOf(object)});
}

// Also enters the object in the group's set, so later write opens in the group add no record; undo
// only has to erase it.
void recordCreated(AcDbObject* object) {
  UndoLog* log = recordingLog(object);
  if (log == nullptr || !firstRecord(*log->open, object->objectId())) return;
  log->open->records.push_back({object->objectId(), true, false, {}});
}

// Undoes up to `count` groups and returns their names, newest first. A count of zero or less
// undoes nothing.
std::vector<std::wstring> undoLastGroups(AcDbDatabase* database, int count) {
  std::vector<std::wstring> names;
  if (database == nullptr) return names;
  DatabaseState& state = ObjectAccess::state(database);
  UndoLog& log = state.undo;
  int undone = 0;
  // Set around the whole loop so that write opens caused by the restoring, or by code reacting to
  // its notifications, are not recorded.
  log.undoing = true;
  while (undone < count && !log.groups.empty()) {
    UndoGroup group = std::move(log.groups.back());
    log.groups.pop_back();
    // The flag is set after the restores, overriding what they did to it. A group opened at DBMOD
    // 0 with 4 saves returns to 0 if the count is still 4. At 5, the file holds the undone change,
    // so bit 1 is set.
    for (auto record = group.records.rbegin(); record != group.records.rend(); ++record) restore(*record);
    // Back to the flag it had, unless the drawing was saved in between.
    state.dbmod = state.saves == group.savesBefore ? group.dbmodBefore : (state.dbmod | 1);
    names.push_back(group.name);
    ++undone;
  }
  log.undoing = false;
  return names;
}

int undoGroupCount(const AcDbDatabase* database) {
  return static_cast<int>(ObjectAccess::state(database).undo.groups.size());
}

int dbmod(const AcDbDatabase* database) { return ObjectAccess::state(database).dbmod; }

void markChanged(const AcDbDatabase* database) {
  if (database != nullptr) ObjectAccess::state(database).dbmod |= 1;
}

void markSaved(const AcDbDatabase* database) {
  DatabaseState& state = ObjectAccess::state(database);
  state.dbmod = 0;
  // The counter lets undo notice a save made after a group opened; the flag alone could not show
  // it.
  ++state.saves;
}

// Does not count as a save, so undoing an earlier group still brings back the flag that group
// started with.
void clearDbmod(AcDbDatabase* database) { ObjectAccess::state(database).dbmod = 0; }

}  // namespace arx_host
