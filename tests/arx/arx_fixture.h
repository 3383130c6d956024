// A drawing with one raster image in model space, for the host SDK tests.
#pragma once

#include "arx/arx.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"

#include <gtest/gtest.h>

#include <memory>

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::clearMisuses();
    database = std::make_unique<AcDbDatabase>();
    auto* image = new AcDbRasterImage();
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(database->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    AcDbObjectId modelId;
    ASSERT_EQ(blocks->getIdAt(ACDB_MODEL_SPACE, modelId), Acad::eOk);
    blocks->close();
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(acdbOpenObject(model, modelId, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(model->appendAcDbEntity(imageId, image), Acad::eOk);
    model->close();
    image->close();
  }
  void TearDown() override { EXPECT_TRUE(arx_test::misuses().empty()) << "unexpected SDK misuse"; }

  std::unique_ptr<AcDbDatabase> database;  // the drawing, owned by the test
  AcDbObjectId imageId;                    // its raster image
};
