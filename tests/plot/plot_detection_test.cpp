// Plot detection: the plot-type commands, "BACKGROUNDPLOT" switched for a
// run and back, the flags through a plot's notifications, and the clean-up
// of temporary plot images.
#include "arx/host_documents.h"
#include "image/mrsid_image.h"
#include "os/test_clock.h"
#include "plot/plot_commands.h"
#include "plot/plot_detection.h"
#include "plot/plot_tiles.h"
#include "plot_drawing.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Calls the plot-detection functions directly, in the order a host would notify them, and checks
// the drawing, the temporary folder and the shared record behind plotState(). The command-name
// tests need no drawing; the others use a fixture that hands its database to a host document and
// answers session questions from its own fields. Flags, saved settings and the list of temporary
// images all live in that one record, so a test may set a field by hand to stand for an earlier
// step. The base fixture resets the record before and after each test.
struct CommandCase {
  const wchar_t* name;
  // The bit of "BACKGROUNDPLOT" the command depends on, 1 or 2; 0 for a name that is no plot-type
  // command.
  int bit;
};

class PlotCommandTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(PlotCommandTable, GivesTheBackgroundBit) {
  EXPECT_EQ(plotCommandBit(GetParam().name), GetParam().bit);
}

// The zero rows fix the matching rule: one leading dash is allowed but not two, and the whole name
// must match, so neither the longer PLOTSTAMP nor the shorter PLO counts. Letter case does not
// matter.
INSTANTIATE_TEST_SUITE_P(
    Names, PlotCommandTable,
    ::testing::Values(CommandCase{L"PLOT", 1}, CommandCase{L"PUBLISH", 2}, CommandCase{L"PREVIEW", 1},
                      CommandCase{L"EXPORTPDF", 2}, CommandCase{L"EXPORTDWF", 2}, CommandCase{L"EXPORTDWFX", 2},
                      CommandCase{L"EXPORTLAYOUT", 1}, CommandCase{L"PUBLISHCOLLECTION", 2},
                      CommandCase{L"QUICKPUBLISH", 2}, CommandCase{L"-plot", 1}, CommandCase{L"-Publish", 2},
                      CommandCase{L"--PLOT", 0}, CommandCase{L"PLOTSTAMP", 0}, CommandCase{L"PLO", 0},
                      CommandCase{L"LINE", 0}, CommandCase{L"", 0}, CommandCase{L"-", 0}, CommandCase{nullptr, 0}),
    [](const testing::TestParamInfo<CommandCase>& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so a dash is spelled out. A null
      // name skips the loop and leaves the string empty.
      for (const wchar_t* c = info.param.name; c != nullptr && *c != 0; ++c)
        name += *c == L'-' ? std::string("Dash") : std::string(1, static_cast<char>(*c));
      // The index keeps names unique and tells the special rows apart: "-plot" becomes Dashplot_9,
      // the empty name Empty_15 and the null one Null_17.
      return (info.param.name == nullptr ? std::string("Null") : name.empty() ? std::string("Empty") : name) + "_" +
             std::to_string(info.index);
    });

TEST(BackgroundPublishCommand, OnlyPublishesWithoutDash) {
  EXPECT_TRUE(isBackgroundPublishCommand(L"publish"));
  EXPECT_TRUE(isBackgroundPublishCommand(L"PUBLISHCOLLECTION"));
  EXPECT_TRUE(isBackgroundPublishCommand(L"QuickPublish"));
  // The dash form still has publishing bit 2 in the table above, yet it does not count as a
  // background publish.
  EXPECT_FALSE(isBackgroundPublishCommand(L"-PUBLISH"));
  EXPECT_FALSE(isBackgroundPublishCommand(L"PLOT"));
  EXPECT_FALSE(isBackgroundPublishCommand(nullptr));
}

int backgroundPlot() {
  resbuf result{};
  // EXPECT rather than ASSERT, because ASSERT can only return from a void function. After a failed
  // read the test goes on with the zeroed buffer.
  EXPECT_EQ(acedGetVar(L"BACKGROUNDPLOT", &result), RTNORM);
  return result.resval.rint;
}

void setBackgroundPlot(int value) {
  resbuf setting{};
  setting.restype = RTSHORT;
  setting.resval.rint = static_cast<short>(value);
  // A failure here returns from this helper only; the calling test carries on.
  ASSERT_EQ(acedSetVar(L"BACKGROUNDPLOT", &setting), RTNORM);
}

// The drawing in a document of the host, sessions that can be switched on,
// and a way to attach real temporary plot images.
class PlotDetection : public plottest::PlotDrawing {
 protected:
  void SetUp() override {
    PlotDrawing::SetUp();
    // The document takes ownership, so the base TearDown has nothing left to free through
    // `database`. The raw pointer `drawing` stays usable until the document is closed.
    document = arx_host::createDocument(std::move(database));
    setBackgroundPlot(0);
    // The answer is read at each call, so a test can change haveSessions after SetUp.
    sessions.hasSessions = [this] { return haveSessions; };
    sessions.showHostImagesNow = [this] {
      ++shown;
      armedWhenShown = plotState().plotRenderArmed;
    };
  }
  void TearDown() override {
    // The hooks outlive a single test, so they are undone first; the documents then close with
    // locks granted and the manager visible again. The base TearDown comes last because it checks
    // for SDK misuse, including any from the closing.
    arx_test::refuseDocumentLocks(0);
    arx_test::hideDocManager(false);
    os_test::useRealClock();
    arx_host::closeAllDocuments();
    PlotDrawing::TearDown();
  }
  // Attaches `tiles` temporary images (one a strip of 4096 columns).
  void attachTemporaryImages(int tiles) {
    // Two tiles, for example, make a source 8192 x 4 pixels, placed at one drawing unit a pixel
    // and rendered at magnification 1.
    const std::wstring path = testsupport::writePatternSid(files, "strip.sid", 4096 * tiles, 4, 3);
    MrSIDImage image;
    ASSERT_TRUE(image.open(path));
    ASSERT_EQ(renderPlotRequest(image, path, imageId, {0, 0, 4096 * tiles, 4}, 1.0, AcGePoint3d(0, 0, 0),
                                AcGeVector3d(4096.0 * tiles, 0, 0), AcGeVector3d(0, 4, 0)),
              tiles);
    // Counts the whole folder, so no earlier temporary file may be left when this is called.
    ASSERT_EQ(tempFiles().size(), static_cast<std::size_t>(tiles));
  }
  // Whether the image of `id` is erased (or gone).
  static bool erased(AcDbObjectId id) { return id.isErased(); }

  AcApDocument* document = nullptr;  // the drawing's document
  PlotSessions sessions;             // answers from the fields below
  bool haveSessions = true;          // what hasSessions answers
  int shown = 0;                     // showHostImagesNow calls
  // Starts as true so that a callback that never ran fails the check for false.
  bool armedWhenShown = true;        // plotRenderArmed at the last of them
  testsupport::TempDir files;        // the .sid files
};

// "BACKGROUNDPLOT" during and after a plot-type command.
struct SwitchCase {
  const char* name;
  const wchar_t* command;
  bool sessions;
  int before;
  // `before` without the command's bit when sessions exist, otherwise `before` unchanged.
  int during;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BackgroundPlotSwitch : public PlotDetection, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(BackgroundPlotSwitch, IsClearedForTheRunAndRestoredAtItsEnd) {
  const SwitchCase& c = GetParam();
  haveSessions = c.sessions;
  setBackgroundPlot(c.before);
  onPlotCommandWillStart(c.command, sessions);
  EXPECT_EQ(backgroundPlot(), c.during);
  EXPECT_TRUE(plotState().plotCommandActive) << "the flags are raised with or without sessions";
  EXPECT_TRUE(plotState().plotRenderArmed);
  onPlotCommandEnded(c.command);
  EXPECT_EQ(backgroundPlot(), c.before);
  // -1 means that no value is waiting to be restored.
  EXPECT_EQ(plotState().savedBackgroundPlot, -1);
  EXPECT_FALSE(plotState().plotCommandActive);
  EXPECT_FALSE(plotState().plotRenderArmed);
}

// With sessions, PUBLISH takes bit 2 from 3 and leaves 1, while PLOT takes bit 1 and leaves 2. A
// PLOT that finds 2 has no bit to clear.
INSTANTIATE_TEST_SUITE_P(Cases, BackgroundPlotSwitch,
                         ::testing::Values(SwitchCase{"PublishKeepsPlotting", L"PUBLISH", true, 3, 1},
                                           SwitchCase{"PlotKeepsPublishing", L"PLOT", true, 3, 2},
                                           SwitchCase{"DashPlot", L"-PLOT", true, 1, 0},
                                           SwitchCase{"BitNotSet", L"PLOT", true, 2, 2},
                                           SwitchCase{"NoSessions", L"PLOT", false, 3, 3}),
                         [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(PlotDetection, OtherCommandsChangeNothing) {
  setBackgroundPlot(3);
  onPlotCommandWillStart(L"LINE", sessions);
  onPlotCommandWillStart(nullptr, sessions);
  EXPECT_EQ(backgroundPlot(), 3);
  EXPECT_FALSE(plotState().plotCommandActive);
  EXPECT_EQ(shown, 0);
  // Raised by hand, so that an unrelated command's end or cancel would show if it lowered the
  // flag.
  plotState().plotCommandActive = true;
  onPlotCommandEnded(L"LINE");
  onPlotCommandCancelled(L"ZOOM");
  EXPECT_TRUE(plotState().plotCommandActive);
}

TEST_F(PlotDetection, ASecondPlotCommandKeepsTheFirstSavedValue) {
  setBackgroundPlot(3);
  onPlotCommandWillStart(L"PLOT", sessions);
  onPlotCommandWillStart(L"PUBLISH", sessions);
  EXPECT_EQ(plotState().savedBackgroundPlot, 3);
  // Clearing the publishing bit as well would have given 0, and saving again would have replaced
  // the 3 with 2.
  EXPECT_EQ(backgroundPlot(), 2) << "the second command found its value saved and left it";
  onPlotCommandCancelled(L"PUBLISH");
  EXPECT_EQ(backgroundPlot(), 3);
  // Starts are not counted: one cancel lowers the flag after two starts.
  EXPECT_FALSE(plotState().plotCommandActive);
}

TEST_F(PlotDetection, HostImagesAreShownBeforeRenderingIsArmed) {
  onPlotCommandWillStart(L"PLOT", sessions);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(armedWhenShown);
  markPlotStarted(sessions);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(plotState().plotInProgress);
}

TEST_F(PlotDetection, APublishGoingOnInTheBackgroundStaysPending) {
  // A clock that stands still makes the recorded start time exactly 5000.
  os_test::useManualClock(5000);
  haveSessions = false;  // so "BACKGROUNDPLOT" keeps its publishing bit
  setBackgroundPlot(2);
  onPlotCommandWillStart(L"PUBLISH", sessions);
  onPlotCommandEnded(L"PUBLISH");
  EXPECT_TRUE(plotState().backgroundPublishPending);
  EXPECT_EQ(plotState().backgroundPublishSince, 5000u);
  markPlotEnded();
  EXPECT_FALSE(plotState().backgroundPublishPending) << "the next plot end ends it";

  onPlotCommandWillStart(L"-PUBLISH", sessions);
  onPlotCommandEnded(L"-PUBLISH");
  EXPECT_FALSE(plotState().backgroundPublishPending) << "the dash form finishes in the foreground";
}

// A foreground plot of two sheets: each page end removes that page's images.
TEST_F(PlotDetection, AForegroundPlotCleansUpEachPage) {
  // Includes the fixture's own raster image, which the clean-up must leave in place.
  const std::size_t entitiesBefore = modelEntities().size();
  onPlotCommandWillStart(L"PLOT", sessions);
  markPlotStarted(sessions);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    attachTemporaryImages(2);
    // Stands for a frame setting saved while rendering; the clean-up has to use it up and return
    // it to -1.
    plotState().savedImageFrame = 1;
    // A copy, because the clean-up empties the list and the ids are still needed to check erasure.
    const std::vector<TemporaryPlotImage> attached = plotState().temporaryPlotImages;
    cleanupPlotImages();  // endPage
    EXPECT_FALSE(hasTemporaryPlotImages());
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_TRUE(imageDefinitionNames().empty());
    EXPECT_EQ(modelEntities().size(), entitiesBefore);
    for (const TemporaryPlotImage& image : attached) {
      EXPECT_TRUE(erased(image.entityId));
      EXPECT_TRUE(erased(image.definitionId));
    }
    EXPECT_EQ(plotState().savedImageFrame, -1);
    EXPECT_EQ(arx_test::documentLockDepth(document), 0);
  }
  markPlotEnded();
  EXPECT_FALSE(plotState().plotInProgress);
  // The job flag and the command flag are separate: the plot's end lowers the first, and the
  // second waits for the command's end.
  EXPECT_TRUE(plotState().plotCommandActive);
  onPlotCommandEnded(L"PLOT");
  EXPECT_FALSE(plotState().plotCommandActive);
}

// A command that ends before its plot job leaves the clean-up to the job's end.
TEST_F(PlotDetection, TheJobsEndCleansUpAfterTheCommand) {
  onPlotCommandWillStart(L"PLOT", sessions);
  markPlotStarted(sessions);
  attachTemporaryImages(1);
  // plotInProgress is still set here, so the command's end must not remove images the job may yet
  // draw.
  onPlotCommandEnded(L"PLOT");
  EXPECT_TRUE(hasTemporaryPlotImages()) << "the plot job still runs";
  markPlotEnded();
  EXPECT_FALSE(hasTemporaryPlotImages());
  EXPECT_TRUE(tempFiles().empty());
}

TEST_F(PlotDetection, ARefusedLockLeavesEverythingForLater) {
  attachTemporaryImages(1);
  // Only the next lock request is refused, so the second clean-up below gets its lock and finishes
  // the work.
  arx_test::refuseDocumentLocks(1);
  cleanupPlotImages();
  EXPECT_TRUE(hasTemporaryPlotImages());
  EXPECT_EQ(tempFiles().size(), 1u);
  cleanupPlotImages();
  EXPECT_FALSE(hasTemporaryPlotImages());
  EXPECT_TRUE(tempFiles().empty());
}

// What a refused lock left waits while a plot command runs, and goes at the
// end of the next command once none does.
TEST_F(PlotDetection, WhatARefusedLockLeftGoesAtTheNextCommandEnd) {
  attachTemporaryImages(1);
  plotState().savedImageFrame = 1;
  arx_test::refuseDocumentLocks(1);
  cleanupPlotImages();
  ASSERT_TRUE(hasTemporaryPlotImages());
  onPlotCommandWillStart(L"PLOT", sessions);
  retryPlotCleanup();
  EXPECT_TRUE(hasTemporaryPlotImages()) << "a plot command runs";
  // Lowered directly instead of through onPlotCommandEnded, so that only the retry can have
  // removed the images.
  plotState().plotCommandActive = false;
  retryPlotCleanup();
  EXPECT_FALSE(hasTemporaryPlotImages());
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_EQ(plotState().savedImageFrame, -1);
  EXPECT_EQ(arx_test::documentLockDepth(document), 0);
}

// Before a save the leftovers of the saved drawing go under a lock of the
// plug-in's own or, refused, under the lock the saving command holds; the
// save of another drawing leaves them alone.
TEST_F(PlotDetection, WhatARefusedLockLeftNeverReachesASave) {
  struct Case {
    const char* name;
    bool commandHoldsLock;  // the save runs inside a command that locked the drawing
    int refused;            // locks refused to the clean-up
    bool removed;
  };
  // The cases share one drawing and one folder, so each round has to end with both cleared for the
  // next.
  for (const Case c : {Case{"lock granted", false, 0, true}, Case{"refused under the command's lock", true, 1, true},
                       Case{"refused with no lock held", false, 1, false}}) {
    SCOPED_TRACE(c.name);
    attachTemporaryImages(1);
    plotState().savedImageFrame = 1;
    AcDbDatabase other;
    cleanupPlotImagesBeforeSave(&other);
    EXPECT_TRUE(hasTemporaryPlotImages()) << "another drawing's save";
    if (c.commandHoldsLock) {
      // Taken before the refusals are set up, or the refusal would hit the command's own lock
      // instead of the clean-up's.
      ASSERT_EQ(acDocManagerPtr()->lockDocument(document, AcAp::kWrite), Acad::eOk);
    }
    arx_test::refuseDocumentLocks(c.refused);
    cleanupPlotImagesBeforeSave(drawing);
    // Drops any refusal left unused, so that the closing clean-up of the round can lock.
    arx_test::refuseDocumentLocks(0);
    EXPECT_EQ(hasTemporaryPlotImages(), !c.removed);
    // The frame setting goes back together with the images or not at all.
    EXPECT_EQ(plotState().savedImageFrame == -1, c.removed);
    if (c.commandHoldsLock) acDocManagerPtr()->unlockDocument(document);
    EXPECT_EQ(arx_test::documentLockDepth(document), 0);
    // Removes what the refused case kept; in the other cases nothing is left to do.
    cleanupPlotImages();
    EXPECT_TRUE(tempFiles().empty());
  }
}

TEST_F(PlotDetection, WithoutADocumentManagerOnlyTheFilesGo) {
  attachTemporaryImages(1);
  // Copied out first, since the list is empty after the clean-up.
  const TemporaryPlotImage image = plotState().temporaryPlotImages.at(0);
  arx_test::hideDocManager(true);
  cleanupPlotImages();
  EXPECT_FALSE(hasTemporaryPlotImages());
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_FALSE(erased(image.entityId)) << "the drawing is not touched without a lock";
}

TEST_F(PlotDetection, TheImageFrameIsWrittenBackOnce) {
  AcDbRasterVariables* variables = AcDbRasterVariables::openRasterVariables(AcDb::kForWrite, drawing);
  ASSERT_NE(variables, nullptr);
  variables->setImageFrame(AcDbRasterVariables::kImageFrameOnNoPlot);
  // Closed before the clean-up, which has to open the same object for writing.
  variables->close();
  // Differs from the value just set, so the check below proves a write: 2 reads back as
  // kImageFrameBelow. No temporary image is attached, so the frame is restored even with an empty
  // list.
  plotState().savedImageFrame = 2;
  cleanupPlotImages();
  variables = AcDbRasterVariables::openRasterVariables(AcDb::kForRead, drawing);
  ASSERT_NE(variables, nullptr);
  EXPECT_EQ(variables->imageFrame(), AcDbRasterVariables::kImageFrameBelow);
  variables->close();
  EXPECT_EQ(plotState().savedImageFrame, -1);
  // With nothing saved and no database this must do nothing; the base TearDown would report an SDK
  // misuse.
  restoreImageFrame(nullptr);
  EXPECT_EQ(temporaryPlotDatabase(), nullptr);
}

TEST_F(PlotDetection, DeletingTheFilesTouchesNoDatabase) {
  attachTemporaryImages(2);
  EXPECT_EQ(temporaryPlotDatabase(), drawing);
  const std::vector<TemporaryPlotImage> attached = plotState().temporaryPlotImages;
  deleteTemporaryPlotFiles();
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_FALSE(hasTemporaryPlotImages());
  // The entities stay in the drawing although their files and list entries are gone.
  for (const TemporaryPlotImage& image : attached) EXPECT_FALSE(erased(image.entityId));
}

}  // namespace
