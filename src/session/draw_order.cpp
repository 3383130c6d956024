/*
 * Finds the entity's owner block, then asks its draw order table for the full order, and walks the
 * block itself when there is no table or it cannot be read.
 */
#include "session/draw_order.h"

#include "plugin/host_scope.h"

#include "acdb.h"
#include "dbidar.h"
#include "dbsymtb.h"
#include "sorttab.h"

#include <memory>

std::vector<AcDbObjectId> readDrawOrder(AcDbObjectId entityId) {
  std::vector<AcDbObjectId> order;
  // Kept outside the scope below, which closes the entity before its block is opened.
  AcDbObjectId ownerId;
  {
    OpenedObject<AcDbEntity> entity(entityId, AcDb::kForRead);
    if (!entity) return order;
    ownerId = entity->ownerId();
  }
  OpenedObject<AcDbBlockTableRecord> block(ownerId, AcDb::kForRead);
  if (!block) return order;
  AcDbSortentsTable* opened = nullptr;
  // The false asks for no table to be created: the block is open only for read.
  if (block->getSortentsTable(opened, AcDb::kForRead, false) == Acad::eOk && opened != nullptr) {
    OpenedObject<AcDbSortentsTable> table(opened);
    AcDbObjectIdArray ids;
    if (table->getFullDrawOrder(ids) == Acad::eOk) {
      for (int i = 0; i < ids.length(); ++i) order.push_back(ids[i]);
      return order;
    }
  }
  AcDbBlockTableRecordIterator* made = nullptr;
  if (block->newIterator(made, true, true) != Acad::eOk || made == nullptr) return order;
  std::unique_ptr<AcDbBlockTableRecordIterator> iterator(made);
  for (; !iterator->done(); iterator->step(true, true)) {
    AcDbObjectId id;
    if (iterator->getEntityId(id) == Acad::eOk) order.push_back(id);
  }
  return order;
}
