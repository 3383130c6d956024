// The draw order of a block's entities.
//
// A block draws its entities in the order of their sort handles, lowest
// first. An entity's sort handle is its own handle unless the table holds
// another for it; moving entities hands the sort handles of the entities
// involved round among them, so an entity appended later (a greater handle)
// still comes on top. Erased entities keep their place for when they come
// back. Thread-safety: main thread only.
#pragma once

#include "dbidar.h"
#include "dbmain.h"

#include <map>

class AcDbSortentsTable : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbSortentsTable);
  AcDbSortentsTable();

  // Each id must be an entity of the table's block, given once
  // (eInvalidInput, eDuplicateKey); the table must be open for write.
  Acad::ErrorStatus moveToBottom(const AcDbObjectIdArray& ar);
  Acad::ErrorStatus moveToTop(const AcDbObjectIdArray& ar);
  // Just below or above `target`, which must be an entity of the block not listed.
  Acad::ErrorStatus moveBelow(const AcDbObjectIdArray& ar, AcDbObjectId target);
  Acad::ErrorStatus moveAbove(const AcDbObjectIdArray& ar, AcDbObjectId target);
  // The block's entities that are not erased, in the order they are drawn.
  Acad::ErrorStatus getFullDrawOrder(AcDbObjectIdArray& ents, Adesk::UInt8 honorSortentsMask = 0) const;
  Acad::ErrorStatus firstEntityIsDrawnBeforeSecond(AcDbObjectId first, AcDbObjectId second, bool& result) const;
  // The sort handle of an entity of the block.
  Acad::ErrorStatus getSortHandle(AcDbObjectId id, Adesk::UInt64& sortHandle) const;

  AcDbObjectId blockId() const { return m_blockId; }
  Acad::ErrorStatus setBlockId(AcDbObjectId blockId);

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  // Reorders: `placed` taken out of the order, put back at `index` of what is left.
  Acad::ErrorStatus reorder(const AcDbObjectIdArray& placed, AcDbObjectId target, int where);
  Adesk::UInt64 sortHandleOf(AcDbObjectId id) const;
  AcDbObjectId m_blockId;                           // the block ordered
  std::map<AcDbObjectId, Adesk::UInt64> m_handles;  // sort handles that differ from the entity's own
};
