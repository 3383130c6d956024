// A current drawing in the stand-in host with raster image entities whose
// host copies are small PNG files, for the deep-zoom tests and benchmarks.
#pragma once

#include "arx/arx.h"
#include "arx/host_documents.h"

#include <memory>
#include <string>

namespace testsupport {

class ImageDrawing {
 public:
  // Creates a drawing and makes it current.
  ImageDrawing() {
    document = arx_host::createDocument(std::make_unique<AcDbDatabase>());
    database = document->database();
  }

  // A raster image entity in model space placed on origin, u, v, whose
  // definition's host copy is `hostCopyPath`; the null id on any failure.
  AcDbObjectId addImage(const std::wstring& hostCopyPath, const AcGePoint3d& origin, const AcGeVector3d& u,
                        const AcGeVector3d& v) {
    AcDbObjectId dictionaryId = AcDbRasterImageDef::imageDictionary(database);
    if (dictionaryId.isNull()) AcDbRasterImageDef::createImageDictionary(database, dictionaryId);
    auto definition = std::make_unique<AcDbRasterImageDef>();
    definition->setSourceFileName(hostCopyPath.c_str());
    AcDbDictionary* dictionary = nullptr;
    if (acdbOpenObject(dictionary, dictionaryId, AcDb::kForWrite) != Acad::eOk) return {};
    AcDbObjectId definitionId;
    const std::wstring name = L"def" + std::to_wstring(++count);
    const bool added = dictionary->setAt(name.c_str(), definition.get(), definitionId) == Acad::eOk;
    dictionary->close();
    if (!added) return {};
    AcDbRasterImageDef* const addedDefinition = definition.release();  // the drawing owns it now
    const bool loaded = addedDefinition->load() == Acad::eOk;
    addedDefinition->close();
    if (!loaded) return {};

    auto entity = std::make_unique<AcDbRasterImage>();
    entity->setImageDefId(definitionId);
    entity->setOrientation(origin, u, v);
    AcDbBlockTable* blocks = nullptr;
    if (database->getBlockTable(blocks, AcDb::kForRead) != Acad::eOk) return {};
    AcDbObjectId modelId;
    blocks->getIdAt(ACDB_MODEL_SPACE, modelId);
    blocks->close();
    AcDbBlockTableRecord* model = nullptr;
    if (acdbOpenObject(model, modelId, AcDb::kForWrite) != Acad::eOk) return {};
    AcDbObjectId entityId;
    const bool appended = model->appendAcDbEntity(entityId, entity.get()) == Acad::eOk;
    model->close();
    if (!appended) return {};
    entity.release()->close();  // the drawing owns it now
    return entityId;
  }

  AcApDocument* document = nullptr;  // the drawing's document, owned by the host
  AcDbDatabase* database = nullptr;  // its database
  int count = 0;                     // definitions made
};

// Whether the host draws the entity's own pixels.
inline bool showsImage(AcDbObjectId entityId) {
  AcDbRasterImage* entity = nullptr;
  if (acdbOpenObject(entity, entityId, AcDb::kForRead) != Acad::eOk) return false;
  const bool shown = entity->isImageShown();
  entity->close();
  return shown;
}

}  // namespace testsupport
