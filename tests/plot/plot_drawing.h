// A drawing with one raster image entity in model space, on a layer of its
// own and with adjustments of its own, and a private temporary folder: what
// plot tiles attach to and write into.
#pragma once

#include "arx/arx.h"
#include "arx/host_test_hooks.h"
#include "os/os_test_hooks.h"
#include "os/temp_path.h"
#include "plot/plot_state.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace plottest {

// Thread-safety: one test thread.
class PlotDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::clearMisuses();
    plotState() = PlotState{};
    os_test::setTempRoot(root.path().wstring());
    database = std::make_unique<AcDbDatabase>();
    drawing = database.get();
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(database->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord();
    layer->setName(L"Imagery");
    ASSERT_EQ(layers->add(layerId, layer), Acad::eOk);
    layer->close();
    layers->close();

    auto* image = new AcDbRasterImage();
    image->setDatabaseDefaults(drawing);
    ASSERT_EQ(image->setLayer(layerId), Acad::eOk);
    image->setBrightness(70);
    image->setContrast(40);
    image->setFade(10);
    modelId = database->modelSpaceId();
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(acdbOpenObject(model, modelId, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(model->appendAcDbEntity(imageId, image), Acad::eOk);
    model->close();
    image->close();
  }
  void TearDown() override {
    plotState() = PlotState{};
    database.reset();
    drawing = nullptr;
    os_test::setTempRoot(L"");
    EXPECT_TRUE(arx_test::misuses().empty()) << "unexpected SDK misuse";
  }

  // The private temporary folder the plug-in writes into.
  std::filesystem::path tempFolder() const {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    return length > 0 && length < MAX_PATH ? std::filesystem::path(std::wstring(buffer, length)) : root.path();
  }
  // Names of the files in it.
  std::vector<std::string> tempFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tempFolder(), error))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // Entities of model space, in order.
  std::vector<AcDbObjectId> modelEntities() const {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecord* model = nullptr;
    if (acdbOpenObject(model, modelId, AcDb::kForRead) != Acad::eOk) return ids;
    AcDbBlockTableRecordIterator* it = nullptr;
    model->newIterator(it);
    for (; !it->done(); it->step()) {
      AcDbObjectId id;
      it->getEntityId(id);
      ids.push_back(id);
    }
    delete it;
    model->close();
    return ids;
  }
  // Names in the image dictionary.
  std::vector<std::wstring> imageDefinitionNames() const {
    std::vector<std::wstring> names;
    AcDbDictionary* dictionary = nullptr;
    if (acdbOpenObject(dictionary, AcDbRasterImageDef::imageDictionary(drawing), AcDb::kForRead) != Acad::eOk)
      return names;
    AcDbDictionaryIterator* it = dictionary->newIterator();
    for (; !it->done(); it->next()) names.push_back(it->name());
    delete it;
    dictionary->close();
    return names;
  }

  testsupport::TempDir root;               // holds the temporary folder
  std::unique_ptr<AcDbDatabase> database;  // owns the drawing unless a document took it
  AcDbDatabase* drawing = nullptr;         // the drawing
  AcDbObjectId layerId;                    // the layer "Imagery"
  AcDbObjectId modelId;                    // model space
  AcDbObjectId imageId;                    // the session's raster image: brightness 70, contrast 40, fade 10
};

}  // namespace plottest
