/*
 * Implements named records, the tables that list them, and the block and layer kinds of both. A
 * table holds record ids in the order they were added, and a block holds entity ids in the same
 * way; adding puts the object into the database first, then sets its owner and lists its id.
 * Erased objects stay in these lists, so lookups, iterators and filing each decide whether to pass
 * over them. Iterators walk the live list by index and need the table or block to outlive them.
 * Derived records file their base fields first, and reading follows the same order.
 */
#include "dbsymtb.h"

#include "dbdict.h"
#include "dbmain.h"
#include "dbfiler.h"
#include "sorttab.h"
#include "host_services.h"
#include "object_slot.h"

using arx_host::ObjectAccess;

// ---- records ----

ACRX_NO_CONS_DEFINE_MEMBERS(AcDbSymbolTableRecord, AcDbObject)

Acad::ErrorStatus AcDbSymbolTableRecord::getName(const ACHAR*& name) const {
  // Points into the record's own string, so it must not be used after the name changes or the
  // record is gone.
  name = m_name.c_str();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name) {
  if (name == nullptr || *name == L'\0') return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_name = name;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbObject::dwgOutFields(filer);
  filer->writeString(m_name);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbSymbolTableRecord::dwgInFields(AcDbDwgFiler* filer) {
  AcDbObject::dwgInFields(filer);
  // The filer can deliver a string that is absent, which becomes an empty name here.
  std::optional<std::wstring> name;
  filer->readString(name);
  m_name = name.value_or(L"");
  return filer->filerStatus();
}

// ---- tables ----

ACRX_NO_CONS_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject)

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErasedRecord) const {
  // Cleared first, so that a caller who ignores the status holds a null id and not an old one.
  id = AcDbObjectId::kNull;
  if (name == nullptr) return Acad::eInvalidInput;
  // Names are compared in upper case, so "Walls" finds "WALLS". The scan is linear and the first
  // match in list order wins; with getErasedRecord set, that may be an erased record.
  std::wstring wanted = arx_host::upper(name);
  for (AcDbObjectId recordId : m_records) {
    auto* record = AcDbSymbolTableRecord::cast(ObjectAccess::object(recordId));
    if (record == nullptr || (record->isErased() && !getErasedRecord)) continue;
    if (arx_host::upper(record->name()) == wanted) {
      id = recordId;
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbSymbolTable::getIdAt(const ACHAR* name, AcDbObjectId& id, bool getErasedRecord) const {
  return getAt(name, id, getErasedRecord);
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                         bool openErasedRecord) const {
  record = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus status = getAt(name, id, openErasedRecord);
  // A failed lookup returns its own status and leaves record null; otherwise the status is that of
  // the open.
  return status == Acad::eOk ? acdbOpenObject(record, id, mode, openErasedRecord) : status;
}

bool AcDbSymbolTable::has(const ACHAR* name) const {
  AcDbObjectId id;
  return getAt(name, id) == Acad::eOk;
}

bool AcDbSymbolTable::has(AcDbObjectId id) const {
  // Only the list is searched, so the id of an erased record is still found.
  for (AcDbObjectId recordId : m_records)
    if (recordId == id) return true;
  return false;
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* record) {
  AcDbObjectId id;
  return add(id, record);
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* record) {
  id = AcDbObjectId::kNull;
  if (record == nullptr) return Acad::eNullObjectPointer;
  // recordClass() is supplied by the concrete table, so a layer record cannot get into a block
  // table.
  if (!record->isKindOf(recordClass())) return Acad::eNotThatKindOfClass;
  if (*record->name() == L'\0') return Acad::eInvalidInput;
  // A table that is itself not yet in a database has none to add the record to.
  if (isNewObject()) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (has(record->name())) return Acad::eDuplicateKey;
  // This comes before the record is listed because it can fail, and a refused record then leaves
  // the table unchanged.
  Acad::ErrorStatus status = database()->addAcDbObject(record);
  if (status != Acad::eOk) return status;
  beginChange();
  ObjectAccess::setOwnerQuietly(record, objectId());
  m_records.push_back(record->objectId());
  id = record->objectId();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTable::newIterator(AcDbBlockTableIterator*& iterator, bool atBeginning,
                                              bool skipDeleted) const {
  // The caller receives a plain new object and has to delete it.
  iterator = new AcDbBlockTableIterator(this, atBeginning, skipDeleted);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning,
                                               bool skipDeleted) const {
  iterator = new AcDbSymbolTableIterator(this, atBeginning, skipDeleted);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbObject::dwgOutFields(filer);
  std::vector<AcDbObjectId> kept;
  // Erased records are written for undo but left out of other output. They are filtered before the
  // count is written, so that the count matches the ids that follow.
  for (AcDbObjectId id : m_records)
    if (!id.isErased() || filer->filerType() == AcDb::kUndoFiler) kept.push_back(id);
  filer->writeInt32(static_cast<Adesk::Int32>(kept.size()));
  for (AcDbObjectId id : kept) filer->writeObjectId(id);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbSymbolTable::dwgInFields(AcDbDwgFiler* filer) {
  AcDbObject::dwgInFields(filer);
  Adesk::Int32 count = 0;
  // Rejects an impossible count before the list is cleared and the loop starts.
  if (filer->readInt32(count) != Acad::eOk || count < 0 || count > 10'000'000) return Acad::eInvalidInput;
  m_records.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    AcDbObjectId id;
    if (filer->readObjectId(id) != Acad::eOk) break;
    if (!id.isNull()) m_records.push_back(id);
  }
  return filer->filerStatus();
}

AcDbSymbolTableIterator::AcDbSymbolTableIterator(const AcDbSymbolTable* table, bool atBeginning, bool skipDeleted)
    : m_table(table), m_index(atBeginning ? 0 : static_cast<long>(table->m_records.size()) - 1) {
  skip(atBeginning, skipDeleted);
}

void AcDbSymbolTableIterator::skip(bool forward, bool skipDeleted) {
  long size = static_cast<long>(m_table->m_records.size());
  // Moves in the direction of travel until it meets a live record or runs off either end. Without
  // skipDeleted it does not move at all.
  while (skipDeleted && m_index >= 0 && m_index < size && m_table->m_records[m_index].isErased())
    m_index += forward ? 1 : -1;
}

bool AcDbSymbolTableIterator::done() const {
  return m_index < 0 || m_index >= static_cast<long>(m_table->m_records.size());
}

void AcDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
  // Once past an end the iterator stays there; a step in the other direction does not bring it
  // back.
  if (done()) return;
  m_index += forward ? 1 : -1;
  // With records live, erased, live, a forward step from index 0 goes to 1, and skipping then
  // takes it to 2.
  skip(forward, skipDeleted);
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
  if (done()) return Acad::eInvalidIndex;
  id = m_table->m_records[m_index];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                                     bool openErased) const {
  record = nullptr;
  if (done()) return Acad::eInvalidIndex;
  // openErased is independent of the skipDeleted flag used for stepping: that flag decides which
  // records are visited, this one is handed to the open.
  return acdbOpenObject(record, m_table->m_records[m_index], mode, openErased);
}

// ---- blocks ----

ACRX_CONS_DEFINE_MEMBERS(AcDbBlockTable, AcDbSymbolTable, 1)
const AcRxClass* AcDbBlockTable::recordClass() const { return AcDbBlockTableRecord::desc(); }

ACRX_CONS_DEFINE_MEMBERS(AcDbBlockTableRecord, AcDbSymbolTableRecord, 1)

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* entity) {
  AcDbObjectId id;
  return appendAcDbEntity(id, entity);
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity) {
  id = AcDbObjectId::kNull;
  if (entity == nullptr) return Acad::eNullObjectPointer;
  if (isNewObject()) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // An entity that already has a place in a database is refused, so it cannot be listed by a
  // second block through this call.
  if (!entity->isNewObject()) return Acad::eAlreadyInDb;
  Acad::ErrorStatus status = database()->addAcDbObject(entity);
  if (status != Acad::eOk) return status;
  // The block is marked as changed only after the database has taken the entity, so a failure
  // leaves its list as it was.
  beginChange();
  ObjectAccess::setOwnerQuietly(entity, objectId());
  // An entity that comes without a layer gets the current one of this database; a layer that was
  // set beforehand is kept.
  if (entity->layerId().isNull()) entity->setLayer(database()->clayer());
  m_entities.push_back(entity->objectId());
  id = entity->objectId();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning,
                                                    bool skipErased) const {
  iterator = new AcDbBlockTableRecordIterator(this, atBeginning, skipErased);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::getSortentsTable(AcDbSortentsTable*& pSortents, AcDb::OpenMode openMode,
                                                         bool createIfNecessary) {
  pSortents = nullptr;
  if (isNewObject()) return Acad::eNotInDatabase;
  AcDbObjectId tableId;
  // A block without a live extension dictionary leaves tableId null, which counts as having no
  // table.
  if (auto* extension = AcDbDictionary::cast(ObjectAccess::object(extensionDictionary()));
      extension != nullptr && !extension->isErased())
    extension->getAt(L"ACAD_SORTENTS", tableId);
  // A table that exists is opened without asking for write access to the block; only creating one
  // needs that.
  if (!tableId.isNull() && !tableId.isErased()) return acdbOpenObject(pSortents, tableId, openMode);
  if (!createIfNecessary) return Acad::eKeyNotFound;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // An erased extension dictionary is treated like a missing one and a new one is made.
  if (extensionDictionary().isNull() || extensionDictionary().isErased()) {
    Acad::ErrorStatus status = createExtensionDictionary();
    if (status != Acad::eOk) return status;
  }
  AcDbDictionary* extension = nullptr;
  Acad::ErrorStatus status = acdbOpenObject(extension, extensionDictionary(), AcDb::kForWrite);
  if (status != Acad::eOk) return status;
  auto* table = new AcDbSortentsTable();
  // Set before the table is stored, because its ordering functions find their entities through
  // this id.
  table->setBlockId(objectId());
  status = extension->setAt(L"ACAD_SORTENTS", table, tableId);
  // Closed ahead of the status check, so both outcomes release the dictionary.
  extension->close();
  if (status != Acad::eOk) {
    delete table;
    return status;
  }
  // The new table is in write mode at this point, so a caller who asked for read gets it
  // downgraded. Either way it is handed over open.
  if (openMode == AcDb::kForRead) table->downgradeOpen();
  pSortents = table;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setLayoutId(AcDbObjectId layoutId) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_layoutId = layoutId;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbSymbolTableRecord::dwgOutFields(filer);
  // The layout id precedes the entity count, and dwgInFields() depends on that order.
  filer->writeObjectId(m_layoutId);
  std::vector<AcDbObjectId> kept;
  for (AcDbObjectId id : m_entities)
    if (!id.isErased() || filer->filerType() == AcDb::kUndoFiler) kept.push_back(id);
  filer->writeInt32(static_cast<Adesk::Int32>(kept.size()));
  for (AcDbObjectId id : kept) filer->writeObjectId(id);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbBlockTableRecord::dwgInFields(AcDbDwgFiler* filer) {
  AcDbSymbolTableRecord::dwgInFields(filer);
  filer->readObjectId(m_layoutId);
  Adesk::Int32 count = 0;
  if (filer->readInt32(count) != Acad::eOk || count < 0 || count > 10'000'000) return Acad::eInvalidInput;
  m_entities.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    AcDbObjectId id;
    // Stops at the first failed read and keeps the ids read so far; the filer's status tells the
    // caller about the failure.
    if (filer->readObjectId(id) != Acad::eOk) break;
    if (!id.isNull()) m_entities.push_back(id);
  }
  return filer->filerStatus();
}

AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator(const AcDbBlockTableRecord* block, bool atBeginning,
                                                           bool skipErased)
    : m_block(block), m_index(0) {
  start(atBeginning, skipErased);
}

void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipErased) {
  // Going backwards starts at the last entity, or at -1 for an empty block, which done() reports
  // as finished. The constructor uses this too, so a restart behaves like a new iterator.
  m_index = atBeginning ? 0 : static_cast<long>(m_block->entityIds().size()) - 1;
  skip(atBeginning, skipErased);
}

void AcDbBlockTableRecordIterator::skip(bool forward, bool skipErased) {
  // Taken afresh from the block at each call, so the bounds follow its present list.
  const auto& ids = m_block->entityIds();
  long size = static_cast<long>(ids.size());
  while (skipErased && m_index >= 0 && m_index < size && ids[m_index].isErased()) m_index += forward ? 1 : -1;
}

bool AcDbBlockTableRecordIterator::done() const {
  return m_index < 0 || m_index >= static_cast<long>(m_block->entityIds().size());
}

void AcDbBlockTableRecordIterator::step(bool forward, bool skipErased) {
  // Keeps the index from moving further once it has left the list.
  if (done()) return;
  m_index += forward ? 1 : -1;
  skip(forward, skipErased);
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& id) const {
  if (done()) return Acad::eInvalidIndex;
  id = m_block->entityIds()[m_index];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& entity, AcDb::OpenMode mode,
                                                          bool openErased) const {
  entity = nullptr;
  if (done()) return Acad::eInvalidIndex;
  return acdbOpenObject(entity, m_block->entityIds()[m_index], mode, openErased);
}

// ---- layers ----

ACRX_CONS_DEFINE_MEMBERS(AcDbLayerTable, AcDbSymbolTable, 1)
const AcRxClass* AcDbLayerTable::recordClass() const { return AcDbLayerTableRecord::desc(); }

ACRX_CONS_DEFINE_MEMBERS(AcDbLayerTableRecord, AcDbSymbolTableRecord, 1)

void AcDbLayerTableRecord::setIsOff(bool off) {
  // There is no status to return, so without write access the call simply has no effect.
  if (beginChange()) m_off = off;
}

Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool frozen) {
  // The current layer may not be frozen, though thawing it passes. The database test covers a
  // record that has not been added to one yet.
  if (frozen && database() != nullptr && database()->clayer() == objectId()) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_frozen = frozen;
  return Acad::eOk;
}

void AcDbLayerTableRecord::setIsLocked(bool locked) {
  if (beginChange()) m_locked = locked;
}

Acad::ErrorStatus AcDbLayerTableRecord::setColorRgb(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_red = red;
  m_green = green;
  m_blue = blue;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbSymbolTableRecord::dwgOutFields(filer);
  filer->writeBool(m_off);
  // Formats below 2 carry the off flag alone; the reader tests the same number to stay in step.
  if (filer->drawingFormat() >= 2) {
    filer->writeBool(m_frozen);
    filer->writeBool(m_locked);
    // Packs the colour as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000, or 16744448.
    filer->writeInt32((m_red << 16) | (m_green << 8) | m_blue);
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLayerTableRecord::dwgInFields(AcDbDwgFiler* filer) {
  AcDbSymbolTableRecord::dwgInFields(filer);
  filer->readBool(m_off);
  // White, thawed and unlocked are the values a layer gets from a format below 2.
  Adesk::Int32 colour = 0xFFFFFF;
  m_frozen = m_locked = false;
  if (filer->drawingFormat() >= 2) {
    filer->readBool(m_frozen);
    filer->readBool(m_locked);
    filer->readInt32(colour);
    // The range is judged only when the reads succeeded, so a failed read is reported with the
    // filer's own status.
    if (filer->filerStatus() == Acad::eOk && (colour < 0 || colour > 0xFFFFFF)) return Acad::eInvalidInput;
  }
  // The casts keep the low eight bits: for 0xFF8000 the shift by 8 leaves 0xFF80, and green
  // becomes 0x80.
  m_red = static_cast<Adesk::UInt8>(colour >> 16);
  m_green = static_cast<Adesk::UInt8>(colour >> 8);
  m_blue = static_cast<Adesk::UInt8>(colour);
  return filer->filerStatus();
}
