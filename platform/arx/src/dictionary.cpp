/*
 * Keeps a list of name and object id pairs in insertion order, together with the owner link of
 * each filed object. Lookups scan the list from the front and ignore case; setAt and the remove
 * functions change the list and the owner links in one step. The iterator walks its own copy of
 * the entries but asks the live dictionary whether each one still belongs. Saving and loading go
 * through a filer, count first, then the pairs.
 */
#include "dbdict.h"

#include "dbmain.h"
#include "dbfiler.h"
#include "host_services.h"
#include "object_slot.h"

using arx_host::ObjectAccess;

ACRX_CONS_DEFINE_MEMBERS(AcDbDictionary, AcDbObject, 1)

namespace {

// Both sides are upper-cased on each call, so "Plan" matches "PLAN". The callers here reject a
// null name before they get this far.
bool sameName(const std::wstring& a, const ACHAR* b) { return arx_host::upper(a) == arx_host::upper(b); }

}  // namespace

AcDbDictionary::AcDbDictionary() = default;
AcDbDictionary::~AcDbDictionary() = default;

// The id is nulled first, so a failed lookup never leaves an old id with the caller. Erased
// objects are still found, because only names are compared.
Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* name, AcDbObjectId& id) const {
  id = AcDbObjectId::kNull;
  if (name == nullptr) return Acad::eInvalidInput;
  for (const auto& [entryName, entryId] : m_entries)
    if (sameName(entryName, name)) {
      id = entryId;
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* name, AcDbObject*& object, AcDb::OpenMode mode) const {
  object = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus status = getAt(name, id);
  return status == Acad::eOk ? acdbOpenAcDbObject(object, id, mode) : status;
}

// If one id is filed under several names, the first in list order is reported. The name is left
// untouched when nothing matches.
bool AcDbDictionary::nameAt(AcDbObjectId id, std::wstring& name) const {
  for (const auto& [entryName, entryId] : m_entries)
    if (entryId == id) {
      name = entryName;
      return true;
    }
  return false;
}

bool AcDbDictionary::has(const ACHAR* name) const {
  AcDbObjectId id;
  return getAt(name, id) == Acad::eOk;
}

bool AcDbDictionary::has(AcDbObjectId id) const {
  std::wstring name;
  return nameAt(id, name);
}

Adesk::UInt32 AcDbDictionary::numEntries() const { return static_cast<Adesk::UInt32>(m_entries.size()); }

// Every check comes before beginChange, so a refused call leaves the entries as they were. Filing
// under a name already present replaces the id but keeps the entry's place and old spelling:
// "Plan" stays "Plan" after setAt with "PLAN".
Acad::ErrorStatus AcDbDictionary::setAt(const ACHAR* name, AcDbObject* object, AcDbObjectId& id) {
  id = AcDbObjectId::kNull;
  if (name == nullptr || *name == L'\0' || object == nullptr) return Acad::eInvalidInput;
  if (isNewObject()) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // An object not yet in a database is added to this one first, since the entry stores its id; one
  // from another database is refused.
  if (object->isNewObject()) {
    Acad::ErrorStatus status = database()->addAcDbObject(object);
    if (status != Acad::eOk) return status;
  } else if (object->database() != database()) {
    return Acad::eInvalidInput;
  }
  beginChange();
  ObjectAccess::setOwnerQuietly(object, objectId());
  for (auto& entry : m_entries)
    if (sameName(entry.first, name)) {
      // The replaced object loses its owner. Without the test against object, filing the same
      // object again under its own name would clear the owner set just above.
      if (AcDbObject* earlier = ObjectAccess::object(entry.second); earlier != nullptr && earlier != object)
        ObjectAccess::setOwnerQuietly(earlier, AcDbObjectId::kNull);
      entry.second = object->objectId();
      id = entry.second;
      return Acad::eOk;
    }
  m_entries.emplace_back(name, object->objectId());
  id = object->objectId();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* name) {
  AcDbObjectId removed;
  return remove(name, removed);
}

Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* name, AcDbObjectId& removedId) {
  removedId = AcDbObjectId::kNull;
  if (name == nullptr) return Acad::eInvalidInput;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
    if (sameName(entry->first, name)) {
      removedId = entry->second;
      return remove(removedId);
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbDictionary::remove(AcDbObjectId id) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
    if (entry->second == id) {
      beginChange();
      // The owner is cleared only while it is still this dictionary; an object since filed
      // elsewhere keeps its newer owner.
      if (AcDbObject* object = ObjectAccess::object(id); object != nullptr && object->ownerId() == objectId())
        ObjectAccess::setOwnerQuietly(object, AcDbObjectId::kNull);
      m_entries.erase(entry);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

// The caller owns the returned iterator.
AcDbDictionaryIterator* AcDbDictionary::newIterator() const { return new AcDbDictionaryIterator(this); }

Acad::ErrorStatus AcDbDictionary::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbObject::dwgOutFields(filer);
  // Entries whose objects are erased are not written (nor are those
  // objects), except for undo, which may bring them back.
  std::vector<std::pair<std::wstring, AcDbObjectId>> kept;
  for (const auto& entry : m_entries)
    if (!entry.second.isErased() || filer->filerType() == AcDb::kUndoFiler) kept.push_back(entry);
  filer->writeInt32(static_cast<Adesk::Int32>(kept.size()));
  for (const auto& [name, id] : kept) {
    filer->writeString(name);
    filer->writeObjectId(id);
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbDictionary::dwgInFields(AcDbDwgFiler* filer) {
  AcDbObject::dwgInFields(filer);
  Adesk::Int32 count = 0;
  // A bad count returns before the clear, so the entries held until then survive.
  if (filer->readInt32(count) != Acad::eOk || count < 0 || count > 10'000'000) return Acad::eInvalidInput;
  m_entries.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    std::optional<std::wstring> name;
    AcDbObjectId id;
    filer->readString(name);
    // With a filer whose errors stick, a failed name makes this read fail too, so one test ends
    // the loop.
    if (filer->readObjectId(id) != Acad::eOk) break;
    if (name && !name->empty() && !id.isNull()) m_entries.emplace_back(*name, id);
  }
  return filer->filerStatus();
}

// Copying the entries keeps the index valid while the dictionary changes. The dictionary itself
// must outlive the iterator.
AcDbDictionaryIterator::AcDbDictionaryIterator(const AcDbDictionary* dictionary)
    : m_dictionary(dictionary), m_entries(dictionary->m_entries) {
  skipGone();
}

// Passes over entries erased or removed since the copy was made; entries added later are not
// visited. Each test scans the dictionary, so a full walk takes quadratic time.
void AcDbDictionaryIterator::skipGone() {
  while (m_index < m_entries.size() &&
         (m_entries[m_index].second.isErased() || !m_dictionary->has(m_entries[m_index].second)))
    ++m_index;
}

bool AcDbDictionaryIterator::done() const { return m_index >= m_entries.size(); }

bool AcDbDictionaryIterator::next() {
  if (!done()) ++m_index;
  skipGone();
  return !done();
}

const ACHAR* AcDbDictionaryIterator::name() const { return done() ? nullptr : m_entries[m_index].first.c_str(); }

AcDbObjectId AcDbDictionaryIterator::objectId() const {
  return done() ? AcDbObjectId::kNull : m_entries[m_index].second;
}

Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& object, AcDb::OpenMode mode) const {
  object = nullptr;
  if (done()) return Acad::eInvalidIndex;
  return acdbOpenAcDbObject(object, m_entries[m_index].second, mode);
}
