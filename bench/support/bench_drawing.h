// A current drawing in the stand-in host with raster image entities, for the
// deep-zoom benchmarks (the approach of the tests' ImageDrawing, failing by
// exit instead of by assertion).
#pragma once

#include "arx/arx.h"
#include "arx/host_documents.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace benchsupport {

inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
  std::exit(1);
}

class BenchDrawing {
 public:
  // Creates a drawing and makes it current.
  BenchDrawing() {
    document = arx_host::createDocument(std::make_unique<AcDbDatabase>());
    database = document->database();
  }

  // A raster image entity in model space placed on origin, u, v, whose
  // definition's host copy is `hostCopyPath`.
  AcDbObjectId addImage(const std::wstring& hostCopyPath, const AcGePoint3d& origin, const AcGeVector3d& u,
                        const AcGeVector3d& v) {
    AcDbObjectId dictionaryId = AcDbRasterImageDef::imageDictionary(database);
    if (dictionaryId.isNull()) AcDbRasterImageDef::createImageDictionary(database, dictionaryId);
    auto* definition = new AcDbRasterImageDef();
    definition->setSourceFileName(hostCopyPath.c_str());
    AcDbDictionary* dictionary = nullptr;
    require(acdbOpenObject(dictionary, dictionaryId, AcDb::kForWrite) == Acad::eOk, "open the image dictionary");
    AcDbObjectId definitionId;
    const std::wstring name = L"def" + std::to_wstring(++count);
    require(dictionary->setAt(name.c_str(), definition, definitionId) == Acad::eOk, "add a definition");
    dictionary->close();
    require(definition->load() == Acad::eOk, "load the host copy");
    definition->close();

    auto* entity = new AcDbRasterImage();
    entity->setImageDefId(definitionId);
    entity->setOrientation(origin, u, v);
    AcDbBlockTable* blocks = nullptr;
    require(database->getBlockTable(blocks, AcDb::kForRead) == Acad::eOk, "open the block table");
    AcDbObjectId modelId;
    blocks->getIdAt(ACDB_MODEL_SPACE, modelId);
    blocks->close();
    AcDbBlockTableRecord* model = nullptr;
    require(acdbOpenObject(model, modelId, AcDb::kForWrite) == Acad::eOk, "open model space");
    AcDbObjectId entityId;
    require(model->appendAcDbEntity(entityId, entity) == Acad::eOk, "append the image");
    model->close();
    entity->close();
    return entityId;
  }

  AcApDocument* document = nullptr;  // the drawing's document, owned by the host
  AcDbDatabase* database = nullptr;  // its database
  int count = 0;                     // definitions made
};

}  // namespace benchsupport
