/*
 * Keeps the draw order of one block's entities without touching the block's own list. Each entity
 * has a sort handle, and lower ones are drawn first; the map stores just those that differ from
 * the entity's own handle. The move functions all go through reorder(), which hands the existing
 * sort handles out again in the new order. Queries sort or compare by the same handles, and they
 * need the block id to be set first, since the block is looked up through it.
 */
#include "sorttab.h"

#include "dbfiler.h"
#include "dbsymtb.h"
#include "object_slot.h"

#include <algorithm>
#include <set>

using arx_host::ObjectAccess;

ACRX_CONS_DEFINE_MEMBERS(AcDbSortentsTable, AcDbObject, 1)

AcDbSortentsTable::AcDbSortentsTable() = default;

Acad::ErrorStatus AcDbSortentsTable::setBlockId(AcDbObjectId blockId) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_blockId = blockId;
  return Acad::eOk;
}

Adesk::UInt64 AcDbSortentsTable::sortHandleOf(AcDbObjectId id) const {
  auto found = m_handles.find(id);
  // An entity with no entry sorts by its own handle, so an empty map means the order of the entity
  // handles.
  return found != m_handles.end() ? found->second : id.handle();
}

namespace {

const AcDbBlockTableRecord* blockOf(AcDbObjectId blockId) {
  return AcDbBlockTableRecord::cast(ObjectAccess::object(blockId));
}

bool inBlock(const AcDbBlockTableRecord* block, AcDbObjectId id) {
  const auto& ids = block->entityIds();
  // Looks only at the list, so an erased entity still counts as being in the block.
  return !id.isNull() && std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

Acad::ErrorStatus AcDbSortentsTable::reorder(const AcDbObjectIdArray& placed, AcDbObjectId target, int where) {
  const AcDbBlockTableRecord* block = blockOf(m_blockId);
  if (block == nullptr) return Acad::eInvalidOwnerObject;
  // Serves as a duplicate check now and as a quick membership test when the list is split below.
  // All checks come before beginChange(), so a refused call alters nothing.
  std::set<AcDbObjectId> moving;
  for (int i = 0; i < placed.length(); ++i) {
    if (!inBlock(block, placed[i])) return Acad::eInvalidInput;
    if (!moving.insert(placed[i]).second) return Acad::eDuplicateKey;
  }
  if (where == 0 && (!inBlock(block, target) || moving.count(target) != 0)) return Acad::eInvalidInput;
  if (!beginChange()) return Acad::eNotOpenForWrite;

  // Every entity of the block, erased ones too, in draw order.
  std::vector<AcDbObjectId> all = block->entityIds();
  std::stable_sort(all.begin(), all.end(),
                   [&](AcDbObjectId a, AcDbObjectId b) { return sortHandleOf(a) < sortHandleOf(b); });
  // The sort handles in ascending order, copied before the map is cleared because sortHandleOf()
  // reads it. They are reused as a fixed pool: position i in the new order receives handles[i].
  std::vector<Adesk::UInt64> handles;
  for (AcDbObjectId id : all) handles.push_back(sortHandleOf(id));
  std::vector<AcDbObjectId> rest, moved;
  // Both groups keep their current draw order, so the order of ids in placed has no effect on the
  // result.
  for (AcDbObjectId id : all) (moving.count(id) != 0 ? moved : rest).push_back(id);
  // where: -2 bottom, 2 top, -1 below target, 1 above target, 0 is checked above as a target move.
  auto at = rest.end();
  if (where == -2) at = rest.begin();
  if (where == -1 || where == 1) {
    // Always found, since moveBelow() and moveAbove() refuse a target that is outside the block or
    // among the moved entities. That is what makes the ++at below valid.
    at = std::find(rest.begin(), rest.end(), target);
    if (where == 1) ++at;
  }
  rest.insert(at, moved.begin(), moved.end());
  // Take A, B, C with handles 0x10, 0x11, 0x12 and move C to the bottom: the order C, A, B gets
  // 0x10, 0x11, 0x12, so all three are stored. Moving C back to the top returns each to its own
  // handle, and the map ends up empty.
  m_handles.clear();
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (handles[i] != rest[i].handle()) m_handles[rest[i]] = handles[i];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::moveToBottom(const AcDbObjectIdArray& ar) {
  return reorder(ar, AcDbObjectId::kNull, -2);
}
Acad::ErrorStatus AcDbSortentsTable::moveToTop(const AcDbObjectIdArray& ar) {
  return reorder(ar, AcDbObjectId::kNull, 2);
}
Acad::ErrorStatus AcDbSortentsTable::moveBelow(const AcDbObjectIdArray& ar, AcDbObjectId target) {
  const AcDbBlockTableRecord* block = blockOf(m_blockId);
  // Needed here because reorder() tests the target only when where is 0.
  if (block == nullptr || !inBlock(block, target) || ar.contains(target)) return Acad::eInvalidInput;
  return reorder(ar, target, -1);
}
Acad::ErrorStatus AcDbSortentsTable::moveAbove(const AcDbObjectIdArray& ar, AcDbObjectId target) {
  const AcDbBlockTableRecord* block = blockOf(m_blockId);
  if (block == nullptr || !inBlock(block, target) || ar.contains(target)) return Acad::eInvalidInput;
  return reorder(ar, target, 1);
}

Acad::ErrorStatus AcDbSortentsTable::getFullDrawOrder(AcDbObjectIdArray& ents, Adesk::UInt8) const {
  ents.removeAll();
  if (!readable()) return Acad::eNotOpenForRead;
  const AcDbBlockTableRecord* block = blockOf(m_blockId);
  if (block == nullptr) return Acad::eInvalidOwnerObject;
  std::vector<AcDbObjectId> all;
  // Erased entities are left out for the caller, whereas reorder() keeps them so that they hold
  // their place in the order.
  for (AcDbObjectId id : block->entityIds())
    if (!id.isErased()) all.push_back(id);
  std::stable_sort(all.begin(), all.end(),
                   [&](AcDbObjectId a, AcDbObjectId b) { return sortHandleOf(a) < sortHandleOf(b); });
  for (AcDbObjectId id : all) ents.append(id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::firstEntityIsDrawnBeforeSecond(AcDbObjectId first, AcDbObjectId second,
                                                                    bool& result) const {
  result = false;
  const AcDbBlockTableRecord* block = blockOf(m_blockId);
  if (block == nullptr) return Acad::eInvalidOwnerObject;
  if (!inBlock(block, first) || !inBlock(block, second)) return Acad::eInvalidInput;
  // The comparison is strict, so an entity is not drawn before itself.
  result = sortHandleOf(first) < sortHandleOf(second);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::getSortHandle(AcDbObjectId id, Adesk::UInt64& sortHandle) const {
  sortHandle = 0;
  const AcDbBlockTableRecord* block = blockOf(m_blockId);
  if (block == nullptr) return Acad::eInvalidOwnerObject;
  if (!inBlock(block, id)) return Acad::eInvalidInput;
  sortHandle = sortHandleOf(id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbObject::dwgOutFields(filer);
  filer->writeObjectId(m_blockId);
  // By entity handle, so that a drawing is written the same way each time.
  std::vector<std::pair<AcDbObjectId, Adesk::UInt64>> kept;
  // Entries of erased entities are kept for the undo filer only. The filtering comes first because
  // the count written below must match the entries that follow.
  for (const auto& entry : m_handles)
    if (!entry.first.isErased() || filer->filerType() == AcDb::kUndoFiler) kept.push_back(entry);
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first.handle() < b.first.handle(); });
  filer->writeInt32(static_cast<Adesk::Int32>(kept.size()));
  for (const auto& [id, handle] : kept) {
    filer->writeObjectId(id);
    // The 64-bit handle goes out as two halves, high one first: 0x100000002 is written as 1 and
    // then 2.
    filer->writeInt32(static_cast<Adesk::Int32>(handle >> 32));
    filer->writeInt32(static_cast<Adesk::Int32>(handle & 0xFFFFFFFFu));
  }
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbSortentsTable::dwgInFields(AcDbDwgFiler* filer) {
  AcDbObject::dwgInFields(filer);
  filer->readObjectId(m_blockId);
  Adesk::Int32 count = 0;
  // The count is checked before the map is cleared, so a bad count leaves the stored handles in
  // place.
  if (filer->readInt32(count) != Acad::eOk || count < 0 || count > 10'000'000) return Acad::eInvalidInput;
  m_handles.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    AcDbObjectId id;
    Adesk::Int32 high = 0, low = 0;
    filer->readObjectId(id);
    filer->readInt32(high);
    if (filer->readInt32(low) != Acad::eOk) break;
    // Each half passes through an unsigned 32-bit type first. Otherwise a low half of 0xFFFFFFFF,
    // read as -1, would be sign-extended and overwrite the high half.
    Adesk::UInt64 handle = (static_cast<Adesk::UInt64>(static_cast<Adesk::UInt32>(high)) << 32) |
                           static_cast<Adesk::UInt32>(low);
    // A null id is dropped only after its handle has been read, which keeps the stream in step for
    // the next entry.
    if (!id.isNull()) m_handles[id] = handle;
  }
  return filer->filerStatus();
}
