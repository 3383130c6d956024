// Symbol tables: the block table and the layer table, and their records.
//
// Record names compare without regard to case. A block table record holds
// entities in the order appended; its iterator walks them in that order and
// by default skips erased ones. Thread-safety: main thread only.
#pragma once

#include "dbmain.h"

#include <string>
#include <utility>
#include <vector>

class AcDbEntity;
class AcDbSymbolTableIterator;
class AcDbBlockTableRecordIterator;

class AcDbSymbolTableRecord : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord);
  Acad::ErrorStatus getName(const ACHAR*& name) const;
  const ACHAR* name() const { return m_name.c_str(); }
  Acad::ErrorStatus setName(const ACHAR* name);
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  std::wstring m_name;  // the record's name
};

class AcDbSymbolTable : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbSymbolTable);
  // eOk with the record's id, or eKeyNotFound (also for an erased record
  // unless asked for it).
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErasedRecord = false) const;
  Acad::ErrorStatus getIdAt(const ACHAR* name, AcDbObjectId& id, bool getErasedRecord = false) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                          bool openErasedRecord = false) const;
  bool has(const ACHAR* name) const;
  bool has(AcDbObjectId id) const;
  // Adds a new record (of the table's record class) and leaves it open for write.
  Acad::ErrorStatus add(AcDbSymbolTableRecord* record);
  Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* record);
  Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 protected:
  virtual const AcRxClass* recordClass() const = 0;

 private:
  friend class AcDbSymbolTableIterator;
  std::vector<AcDbObjectId> m_records;  // records in the order added
};

// Walks a table's records in order. Owned by the caller (delete it).
class AcDbSymbolTableIterator {
 public:
  AcDbSymbolTableIterator(const AcDbSymbolTable* table, bool atBeginning, bool skipDeleted);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
  Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode, bool openErased = false) const;

 private:
  void skip(bool forward, bool skipDeleted);
  const AcDbSymbolTable* m_table;  // not owned
  long m_index;                    // current record; out of range when done
};

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
 public:
  ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord);
  // Adds a new entity to the database and to this block; the entity stays
  // open for write. Needs the block open for write.
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* entity);
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity);
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning = true,
                                bool skipErased = true) const;
  AcDbObjectId getLayoutId() const { return m_layoutId; }
  Acad::ErrorStatus setLayoutId(AcDbObjectId layoutId);
  bool isLayout() const { return !m_layoutId.isNull(); }
  // Every entity id, erased ones included, in the order appended.
  const std::vector<AcDbObjectId>& entityIds() const { return m_entities; }
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  std::vector<AcDbObjectId> m_entities;  // entities in the order appended
  AcDbObjectId m_layoutId;               // the layout of a space block, else null
};

// Walks a block's entities. Owned by the caller (delete it).
class AcDbBlockTableRecordIterator {
 public:
  AcDbBlockTableRecordIterator(const AcDbBlockTableRecord* block, bool atBeginning, bool skipErased);
  void start(bool atBeginning = true, bool skipErased = true);
  bool done() const;
  void step(bool forward = true, bool skipErased = true);
  Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
  Acad::ErrorStatus getEntity(AcDbEntity*& entity, AcDb::OpenMode mode, bool openErased = false) const;
  const AcDbBlockTableRecord* blockTableRecord() const { return m_block; }

 private:
  void skip(bool forward, bool skipErased);
  const AcDbBlockTableRecord* m_block;  // not owned
  long m_index;                         // current entity; out of range when done
};

class AcDbBlockTableIterator : public AcDbSymbolTableIterator {
 public:
  using AcDbSymbolTableIterator::AcDbSymbolTableIterator;
};

class AcDbBlockTable : public AcDbSymbolTable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbBlockTable);
  // Hides the table's own form: an iterator over block table records.
  Acad::ErrorStatus newIterator(AcDbBlockTableIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;

 protected:
  const AcRxClass* recordClass() const override;
};

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord);
  bool isOff() const { return m_off; }
  void setIsOff(bool off);
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  bool m_off = false;  // the layer is switched off
};

class AcDbLayerTable : public AcDbSymbolTable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayerTable);

 protected:
  const AcRxClass* recordClass() const override;
};
