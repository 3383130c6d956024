// The plug-in library loaded into the host stand-in in this process, with the
// lock rules of the real program: drawings, commands and dialog answers as
// the simulated host gives them, for tests that drive the plug-in end to end.
#pragma once

#include "arx/arx_test_hooks.h"
#include "dbmain.h"
#include "arx/host_applications.h"
#include "arx/host_commands.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"
#include "imgent.h"
#include "dbsymtb.h"
#include "os/dialog_answers.h"
#include "printed_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::setCommandLineEcho(false);
    arx_host::setLockRulesEnforced(true);
    std::wstring message;
    ASSERT_TRUE(arx_host::loadApplication(VELTRANE_PLUGIN_PATH, message)) << std::string(message.begin(), message.end());
    arx_test::clearCommandLine();
  }
  void TearDown() override {
    arx_test::refuseDocumentLocks(0);
    os_host::clearDialogAnswers();
    arx_host::closeAllDocuments();
    arx_host::unloadAllApplications();
    arx_host::setLockRulesEnforced(false);
    arx_test::unloadAllModules();
  }

  AcApDocument* newDrawing() { return arx_host::createDocument(std::make_unique<AcDbDatabase>()); }

  // Runs a command of the plug-in as the host runs it (modal: under a write lock).
  void run(const std::wstring& command) {
    ASSERT_NE(arx_host::runRegisteredCommand(command), arx_host::RunResult::NotFound);
  }
  // MRSIDIMPORT with the dialog answered by `path`.
  void import(const std::wstring& path) {
    os_host::queueDialogAnswer(path);
    run(L"MRSIDIMPORT");
  }

  // Lines printed since the last call.
  std::vector<std::wstring> takeLines() {
    std::vector<std::wstring> lines = printedLines();
    arx_test::clearCommandLine();
    return lines;
  }

  // The raster images of a drawing's model space, in order.
  static std::vector<AcDbObjectId> modelSpaceImages(AcDbDatabase* database) {
    std::vector<AcDbObjectId> ids;
    AcDbObject* space = nullptr;
    if (acdbOpenAcDbObject(space, database->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
    for (AcDbObjectId id : static_cast<AcDbBlockTableRecord*>(space)->entityIds()) {
      AcDbRasterImage* image = nullptr;
      if (acdbOpenObject(image, id, AcDb::kForRead) != Acad::eOk) continue;
      ids.push_back(id);
      image->close();
    }
    space->close();
    return ids;
  }
};

// The low 32 bits of an id, as messages print it.
inline std::wstring idText(AcDbObjectId id) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%x", static_cast<unsigned>(id.asOldId()));
  return text;
}

}  // namespace testsupport
