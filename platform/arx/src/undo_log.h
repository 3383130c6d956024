// The undo record of a database: groups of former object states.
//
// A group opens with a command (the outermost of nested ones) or with a
// document lock taken outside any command, and closes with it. While a group
// is open and the database records undo, the first write open of an object
// in the group files the object's fields as they were (and whether it was
// erased); an object added to the database is recorded as created. A group
// that recorded nothing is dropped when it closes. Undoing a group puts the
// recorded objects back as they were, newest record first: fields read
// back, created objects erased, erased ones un-erased, each with the
// notifications the change brings (erased, modified). Undoing records nothing.
// The last 1000 groups are kept.
// Thread-safety: main thread only.
#pragma once

#include "dbmain.h"
#include "arx/host_undo.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace arx_host {

// One filed field. Thread-safety: a plain value.
using FiledValue = std::variant<bool, Adesk::Int32, double, std::optional<std::wstring>, AcDbObjectId>;

// An object's state before the group changed it. Thread-safety: a plain value.
struct UndoRecord {
  AcDbObjectId id;                  // the object
  bool created = false;             // added in the group: undo erases it
  bool wasErased = false;           // erased before the group changed it
  std::vector<FiledValue> fields;   // its fields before (kUndoFiler), unless created
};

// Thread-safety: a plain value.
struct UndoGroup {
  std::vector<UndoRecord> records;  // in the order recorded
  std::set<AcDbObjectId> recorded;  // the objects of `records`
  std::wstring name;                // the command, or "lock"
  int dbmodBefore = 0;              // DBMOD when the group opened
  unsigned savesBefore = 0;         // saves of the drawing when the group opened
};

// Thread-safety: main thread only (owned by a database's state).
struct UndoLog {
  std::vector<UndoGroup> groups;    // closed groups, oldest first
  std::optional<UndoGroup> open;    // the group being recorded
  int depth = 0;                    // nested opens of the current group
  bool disabled = false;            // disableUndoRecording(true)
  bool undoing = false;             // restoring: record nothing
};

// Opens (or nests into) the current group of `database`; ends it.
void beginUndoGroup(AcDbDatabase* database, const std::wstring& name);
void endUndoGroup(AcDbDatabase* database);
// Records `object`'s state before a write open, or its creation.
void recordBeforeWrite(AcDbObject* object);
void recordCreated(AcDbObject* object);

// DBMOD of the drawing, and the host's changes of it: a changed object sets
// bit 1; a save clears it.
int dbmod(const AcDbDatabase* database);
void markChanged(const AcDbDatabase* database);
void markSaved(const AcDbDatabase* database);
void clearDbmod(AcDbDatabase* database);

}  // namespace arx_host
