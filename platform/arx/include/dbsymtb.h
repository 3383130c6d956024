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
class AcDbSortentsTable;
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
  // The block's draw order table, kept in its extension dictionary under
  // ACAD_SORTENTS; made when asked and missing (the block must be open for
  // write then). eKeyNotFound when there is none and none is to be made.
  Acad::ErrorStatus getSortentsTable(AcDbSortentsTable*& pSortents, AcDb::OpenMode openMode,
                                     bool createIfNecessary = false);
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

// A layer: off (entities kept but not drawn), frozen (not drawn, in every
// viewport), locked (its entities cannot be opened for write), and a colour
// its entities are drawn in.
class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord);
  bool isOff() const { return m_off; }
  void setIsOff(bool off);
  bool isFrozen() const { return m_frozen; }
  // eInvalidInput for the database's current layer, which cannot be frozen.
  Acad::ErrorStatus setIsFrozen(bool frozen);
  bool isLocked() const { return m_locked; }
  void setIsLocked(bool locked);
  // The layer's colour as red, green and blue (the host's true colour).
  Adesk::UInt8 red() const { return m_red; }
  Adesk::UInt8 green() const { return m_green; }
  Adesk::UInt8 blue() const { return m_blue; }
  Acad::ErrorStatus setColorRgb(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue);
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  bool m_off = false;        // the layer is switched off
  bool m_frozen = false;     // frozen in the whole drawing
  bool m_locked = false;     // its entities cannot be changed
  Adesk::UInt8 m_red = 255;    // colour: white, as colour 7 on a dark screen
  Adesk::UInt8 m_green = 255;  // green part
  Adesk::UInt8 m_blue = 255;   // blue part
};

class AcDbLayerTable : public AcDbSymbolTable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayerTable);

 protected:
  const AcRxClass* recordClass() const override;
};
