/*
 * Gathers the images that use the old definition, then repoints them one by one and adds each
 * image's reactor link to the new definition. The old definition is opened only after that loop;
 * it gives up the links that were carried over and is erased when no image failed to move.
 */
#include "plugin/move_images.h"

#include "plugin/host_scope.h"
#include "session/model_space.h"

#include "acadstrc.h"
#include "acdb.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "imgdef.h"
#include "imgent.h"

#include <memory>
#include <vector>

namespace {

// The raster images of every block of the drawing that use `definitionId`.
std::vector<AcDbObjectId> imagesUsing(AcDbDatabase* database, AcDbObjectId definitionId) {
  std::vector<AcDbObjectId> ids;
  AcDbBlockTable* opened = nullptr;
  if (database->getSymbolTable(opened, AcDb::kForRead) != Acad::eOk) return ids;
  OpenedObject<AcDbBlockTable> table(opened);
  AcDbBlockTableIterator* raw = nullptr;
  if (table->newIterator(raw, true, true) != Acad::eOk || raw == nullptr) return ids;
  std::unique_ptr<AcDbBlockTableIterator> record(raw);
  for (; !record->done(); record->step(true, true)) {
    AcDbObjectId blockId;
    if (record->getRecordId(blockId) != Acad::eOk) continue;
    OpenedObject<AcDbBlockTableRecord> block(blockId, AcDb::kForRead);
    if (!block) continue;
    for (const ModelSpaceImage& image : rasterImagesOf(*block.get()))
      if (image.definitionId == definitionId) ids.push_back(image.imageId);
  }
  return ids;
}

}  // namespace

bool moveImagesToDefinition(AcDbDatabase* database, AcDbObjectId fromId, AcDbRasterImageDef& to) {
  if (database == nullptr || fromId.isNull()) return false;
  // Holds just the links the new definition accepted; these are the ones taken off the old
  // definition below.
  std::vector<AcDbObjectId> movedLinks;
  bool allMoved = true;
  // The ids are collected before the first write, so the blocks read for them are closed again by
  // the time images change.
  for (AcDbObjectId imageId : imagesUsing(database, fromId)) {
    OpenedObject<AcDbRasterImage> image(imageId, AcDb::kForWrite);
    // A failure does not stop the rest, but it keeps the old definition: with three images and one
    // failure, two move and the result is false.
    if (!image || image->setImageDefId(to.objectId()) != Acad::eOk) {
      allMoved = false;
      continue;
    }
    const AcDbObjectId linkId = image->reactorId();
    if (!linkId.isNull() && to.addPersistentReactor(linkId) == Acad::eOk) movedLinks.push_back(linkId);
  }
  OpenedObject<AcDbRasterImageDef> from(fromId, AcDb::kForWrite);
  if (!from) return false;
  for (AcDbObjectId linkId : movedLinks) from->removePersistentReactor(linkId);
  return allMoved && from->erase(true) == Acad::eOk;
}
