/*
 * Finds a drawing's model space through its block table and lists the raster images in a block as
 * pairs of ids, which stay usable after the entities are closed.
 */
#include "session/model_space.h"

#include "acadstrc.h"
#include "acdb.h"
#include "dbmain.h"
#include "imgent.h"

Acad::ErrorStatus openModelSpace(AcDbDatabase* database, AcDb::OpenMode mode, OpenedObject<AcDbBlockTableRecord>& space) {
  // Closed first, so a failure before the final open leaves the caller's holder empty.
  space.close();
  if (database == nullptr) return Acad::eNoDatabase;
  AcDbBlockTable* opened = nullptr;
  Acad::ErrorStatus status = database->getSymbolTable(opened, AcDb::kForRead);
  if (status != Acad::eOk) return status;
  // getSymbolTable hands the table over open; the holder closes it on the returns below.
  OpenedObject<AcDbBlockTable> table(opened);
  AcDbObjectId spaceId;
  status = table->getIdAt(ACDB_MODEL_SPACE, spaceId);
  if (status != Acad::eOk) return status;
  status = space.open(spaceId, mode);
  return status;
}

std::vector<ModelSpaceImage> rasterImagesOf(const AcDbBlockTableRecord& block) {
  std::vector<ModelSpaceImage> images;
  AcDbBlockTableRecordIterator* raw = nullptr;
  if (block.newIterator(raw, true, true) != Acad::eOk || raw == nullptr) return images;
  std::unique_ptr<AcDbBlockTableRecordIterator> walk(raw);
  for (; !walk->done(); walk->step(true, true)) {
    AcDbObjectId id;
    if (walk->getEntityId(id) != Acad::eOk) continue;
    OpenedObject<AcDbEntity> entity;
    if (entity.open(id, AcDb::kForRead) != Acad::eOk) continue;
    // The cast gives null for other kinds of entity, which are passed over.
    if (const auto* image = AcDbRasterImage::cast(entity.get()))
      images.push_back({id, image->imageDefId()});
  }
  return images;
}
