// A current drawing in the stand-in host with raster image entities whose
// host copies are small PNG files, for the deep-zoom tests.
#pragma once

#include "arx/arx.h"
#include "arx/host_documents.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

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
  // definition's host copy is `hostCopyPath`; null id on failure.
  AcDbObjectId addImage(const std::wstring& hostCopyPath, const AcGePoint3d& origin, const AcGeVector3d& u,
                        const AcGeVector3d& v) {
    AcDbObjectId dictionaryId = AcDbRasterImageDef::imageDictionary(database);
    if (dictionaryId.isNull()) AcDbRasterImageDef::createImageDictionary(database, dictionaryId);
    auto* definition = new AcDbRasterImageDef();
    definition->setSourceFileName(hostCopyPath.c_str());
    AcDbDictionary* dictionary = nullptr;
    EXPECT_EQ(acdbOpenObject(dictionary, dictionaryId, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId definitionId;
    const std::wstring name = L"def" + std::to_wstring(++count);
    EXPECT_EQ(dictionary->setAt(name.c_str(), definition, definitionId), Acad::eOk);
    dictionary->close();
    EXPECT_EQ(definition->load(), Acad::eOk);
    definition->close();

    auto* entity = new AcDbRasterImage();
    entity->setImageDefId(definitionId);
    entity->setOrientation(origin, u, v);
    AcDbBlockTable* blocks = nullptr;
    EXPECT_EQ(database->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    AcDbObjectId modelId;
    blocks->getIdAt(ACDB_MODEL_SPACE, modelId);
    blocks->close();
    AcDbBlockTableRecord* model = nullptr;
    EXPECT_EQ(acdbOpenObject(model, modelId, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId entityId;
    EXPECT_EQ(model->appendAcDbEntity(entityId, entity), Acad::eOk);
    model->close();
    entity->close();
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
