// The plug-in library's load, set-up and unload in the host, with the host's
// refusals: messages in their order, what is registered, and what is removed.
#include "arx/arx_test_hooks.h"
#include "printed_lines.h"
#include "accmd.h"
#include "arx/host_applications.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"
#include "rxdict.h"
#include "atil/atil_test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Asks the image services' own list, not the printed text, so a test can tell a codec that is
// really registered from one that is only announced.
bool codecRegistered() {
  const auto codecs = atil_test::registeredCodecs();
  return std::any_of(codecs.begin(), codecs.end(), [](const auto& c) { return c.formatName == "MrSID"; });
}

// Looked up afresh on each call, so the same check works before and after an unload.
AcEdCommandStack* commandStack() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

// Compared as whole lines and in order: a change to the plug-in's wording or sequence fails these
// tests.
const std::wstring kRegistered = L"MrSID Format Codec registered - .sid files supported natively.";
const std::wstring kLoaded = L"Veltrane loaded. Use MRSIDIMPORT or -IMAGEATTACH for .sid files.";
const std::wstring kArmed = L"Veltrane: viewport reactor armed for deep-zoom tile detection.";
const std::wstring kModule = L"[MrSID] Loaded image services module: AcISMobj26.dbx";

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::setCommandLineEcho(false);
    arx_test::clearCommandLine();
  }
  // Runs after a failed assertion too, and unloads the plug-in for tests that end with it loaded.
  // Unloading the modules lets the next test see the module line again, which a second load in one
  // test does not print.
  void TearDown() override {
    arx_host::unloadAllApplications();
    arx_host::closeAllDocuments();
    arx_test::unloadAllModules();
    atil_test::resetImageServices();
  }
  // A failed ASSERT here leaves only this helper; the test goes on with its next line.
  void load() {
    std::wstring message;
    ASSERT_TRUE(arx_host::loadApplication(VELTRANE_PLUGIN_PATH, message)) << std::string(message.begin(), message.end());
  }
  void unload() {
    std::wstring message;
    ASSERT_TRUE(arx_host::unloadApplication(L"", message));
  }
  void newDrawing() { arx_host::createDocument(std::make_unique<AcDbDatabase>()); }
};

TEST_F(Lifecycle, WithoutADrawingOnlyTheCommandsComeUntilTheFirstDrawing) {
  load();
  EXPECT_TRUE(testsupport::printedLines().empty());
  ASSERT_NE(commandStack()->lookupGlobalCmd(L"MRSIDIMPORT"), nullptr);
  EXPECT_STREQ(commandStack()->lookupGlobalCmd(L"SIDDEBUG")->groupName(), L"MrSIDCommands");
  // The commands need no drawing, but the codec waits for one.
  EXPECT_FALSE(codecRegistered());

  newDrawing();
  EXPECT_EQ(testsupport::printedLines(), (std::vector<std::wstring>{kModule, kRegistered, kArmed, kLoaded}));
  EXPECT_TRUE(codecRegistered());
  arx_test::clearCommandLine();
  // The set-up runs once per load, not once per drawing, so a second drawing prints nothing.
  newDrawing();
  EXPECT_TRUE(testsupport::printedLines().empty());

  unload();
  EXPECT_FALSE(codecRegistered());
  EXPECT_EQ(commandStack()->lookupGlobalCmd(L"MRSIDIMPORT"), nullptr);
}

TEST_F(Lifecycle, WithADrawingTheWholeSetUpRunsAtLoadAndAgainAfterUnload) {
  newDrawing();
  load();
  EXPECT_EQ(testsupport::printedLines(), (std::vector<std::wstring>{kModule, kRegistered, kArmed, kLoaded}));
  arx_test::clearCommandLine();
  unload();
  EXPECT_EQ(testsupport::printedLines(), (std::vector<std::wstring>{L"Veltrane: viewport reactor unregistered."}));
  arx_test::clearCommandLine();
  load();
  // The image classes are registered by now: no module is loaded again.
  EXPECT_EQ(testsupport::printedLines(), (std::vector<std::wstring>{kRegistered, kArmed, kLoaded}));
  EXPECT_TRUE(codecRegistered());
}

TEST_F(Lifecycle, RefusedCodecStillEndsWithTheLoadedMessage) {
  newDrawing();
  // Only the second of the four lines changes: a refused codec stops neither the reactor nor the
  // closing message.
  atil_test::refuseNextRegistration();
  load();
  EXPECT_EQ(testsupport::printedLines(), (std::vector<std::wstring>{kModule, L"MrSID Format Codec registration failed.", kArmed, kLoaded}));
  EXPECT_FALSE(codecRegistered());
  unload();
}

TEST_F(Lifecycle, AbsentHostServicesAreSkippedSilently) {
  newDrawing();
  // With both missing, the module and codec lines drop out and no failure line takes their place,
  // unlike a refused registration.
  atil_test::setServicesAvailable(false);
  arx_test::setModuleAvailable(L"AcISMobj26.dbx", false);
  load();
  EXPECT_EQ(testsupport::printedLines(), (std::vector<std::wstring>{kArmed, kLoaded}));
  unload();
  // Put back for later tests; reached even when a check inside load() or unload() fails.
  atil_test::setServicesAvailable(true);
  arx_test::setModuleAvailable(L"AcISMobj26.dbx", true);
}

}  // namespace
