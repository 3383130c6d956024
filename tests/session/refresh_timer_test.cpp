// The refresh timer and the editor reactor in the stand-in host, on the
// manual clock: debounced view changes, commands that hold the refresh back,
// adjustment refreshes, the plot gate, unload; and a storm of random view
// changes, edits and failing decodes after which everything comes to rest.
#include "arx/arx.h"
#include "arx/arx_test_hooks.h"
#include "arx/host_commands.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"
#include "arx/host_transients.h"
#include "arx/host_views.h"
#include "image_drawing.h"
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include "os/message_loop.h"
#include "os/test_clock.h"
#include "plot/plot_state.h"
#include "png_writer.h"
#include "session/refresh_timer.h"
#include "session/session_registry.h"
#include "session/viewport_reactor.h"
#include "sid_fixture.h"
#include "tiles/deep_zoom_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

using testsupport::TempDir;

constexpr int kW = 512, kH = 256;

class RefreshTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::setCommandLineEcho(false);
    arx_host::setScreenSize({800, 400});
    os_test::useManualClock(1000);
    resetRefreshTimer();
    sidPath = testsupport::writePatternSid(dir, "p.sid", kW, kH, 3);
    test_png::write(dir.file("host.png"), kW / 8, kH / 8);
    drawing = std::make_unique<testsupport::ImageDrawing>();
    entityId = drawing->addImage(dir.wfile("host.png"), {0, 0, 0}, {kW, 0, 0}, {0, kH, 0});
    ASSERT_TRUE(registry().registerSession(entityId, sidPath, {0, 0, 0}, {kW, 0, 0}, {0, kH, 0}));
  }
  void TearDown() override {
    disarmRefreshTimer();
    registry().clearAll();
    resetRefreshTimer();
    plotState() = PlotState{};
    lti_test::resetFailures();
    arx_test::refuseDocumentLocks(0);
    os_test::useRealClock();
    arx_test::resetTransients();
    arx_host::closeAllDocuments();
    arx_host::setScreenSize({1024, 768});
  }

  static SessionRegistry& registry() { return SessionRegistry::instance(); }
  DeepZoomRenderer& renderer() { return *registry().find(entityId)->renderer; }
  // A new model view, and the editor's notice of it.
  void look(double x, double y, double height) {
    ASSERT_TRUE(arx_host::setCurrentView(drawing->database, {{x, y}, height}));
    reactor.viewChanged();
  }
  // Runs the message loop for `ms` of the clock.
  static void runFor(std::uint64_t ms) { os_host::runMessageLoopFor(ms); }
  // Runs the loop until the timer rests, the clock pacing real decodes.
  static bool runUntilIdle() { return os_host::runMessageLoopUntilIdle(20000); }

  TempDir dir;
  std::wstring sidPath;
  std::unique_ptr<testsupport::ImageDrawing> drawing;
  AcDbObjectId entityId;
  MrSIDViewportReactor reactor;
};

TEST_F(RefreshTimer, ABurstOfViewChangesRefreshesOnce150msAfterTheLast) {
  for (int i = 0; i < 10; ++i) {
    look(128 + i, 128, 64);
    runFor(10);
  }
  EXPECT_FALSE(renderer().hasView());
  runFor(139);
  EXPECT_FALSE(renderer().hasView());
  runFor(2);
  ASSERT_TRUE(renderer().hasView());
  EXPECT_EQ(renderer().lastVisiblePixels().x, 64 + 9);  // the last view
  EXPECT_TRUE(runUntilIdle());
  EXPECT_TRUE(renderer().tileDrawable().isShown());
}

struct CommandCase {
  const char* name;
  const wchar_t* command;
  bool refreshesAtTheTimer;
};

class RefreshDuringCommand : public RefreshTimer, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(RefreshDuringCommand, OnlyZoomsAndPansRefreshWhileRunning) {
  auto command = std::make_unique<arx_host::CommandScope>(GetParam().command);
  look(128, 128, 64);
  runFor(400);
  EXPECT_EQ(renderer().hasView(), GetParam().refreshesAtTheTimer);
  EXPECT_EQ(os_host::armedTimerCount() > 0, !GetParam().refreshesAtTheTimer || renderer().isAwaitingTile());
  command->finish(arx_host::CommandOutcome::Ended);
  reactor.commandEnded(GetParam().command);  // the end of the command refreshes at once
  EXPECT_TRUE(renderer().hasView());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RefreshDuringCommand,
    ::testing::Values(CommandCase{"Line", L"LINE", false}, CommandCase{"Zoom", L"ZOOM", true},
                      CommandCase{"ApostropheZoom", L"'ZOOM", true}, CommandCase{"UnderscorePan", L"_PAN", true},
                      CommandCase{"HyphenRtpan", L"-RTPAN", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefreshTimer, ANestedViewCommandInsideAnotherCommandWaitsForItsEnd) {
  arx_host::CommandScope line(L"LINE");
  arx_host::CommandScope pan(L"RTPAN", true);  // CMDNAMES: LINE'RTPAN
  look(128, 128, 64);
  runFor(400);
  EXPECT_FALSE(renderer().hasView());
  pan.finish(arx_host::CommandOutcome::Ended);
  line.finish(arx_host::CommandOutcome::Ended);
}

TEST_F(RefreshTimer, AnAdjustmentRefreshesTheAdjustmentsWithoutAViewRefresh) {
  look(128, 128, 64);
  ASSERT_TRUE(runUntilIdle());
  const OrvelleCore::CacheKey region = renderer().regionKey();
  AcDbRasterImage* entity = nullptr;
  ASSERT_EQ(acdbOpenObject(entity, entityId, AcDb::kForWrite), Acad::eOk);
  entity->setBrightness(70);
  entity->close();  // the adjust reactor forwards it and asks for a refresh
  EXPECT_GT(os_host::armedTimerCount(), 0u);
  ASSERT_TRUE(arx_host::setCurrentView(drawing->database, {{300, 100}, 64}));  // not notified
  ASSERT_TRUE(runUntilIdle());
  EXPECT_EQ(renderer().regionKey(), region);  // the same view, re-run with the new brightness
  EXPECT_TRUE(renderer().isOverviewDelivered());
}

TEST_F(RefreshTimer, ARefusedLockLosesNoViewChange) {
  arx_test::refuseDocumentLocks(1);
  look(128, 128, 64);
  runFor(151);
  EXPECT_FALSE(renderer().hasView());
  EXPECT_GT(os_host::armedTimerCount(), 0u);  // re-armed
  runFor(151);
  EXPECT_TRUE(renderer().hasView());
}

TEST_F(RefreshTimer, APlotHoldsDeepZoomStillAndItsEndRefreshes) {
  plotState().plotCommandActive = true;
  look(128, 128, 64);
  runFor(151);
  EXPECT_FALSE(renderer().hasView());
  EXPECT_EQ(os_host::armedTimerCount(), 0u);  // fired once, not re-armed
  plotState().plotCommandActive = false;
  reactor.viewChanged();  // what the end of a plot does
  EXPECT_TRUE(runUntilIdle());
  EXPECT_TRUE(renderer().hasView());
}

TEST_F(RefreshTimer, AfterUnloadNothingArmsTheTimerUntilTheNextLoad) {
  disarmRefreshTimer();
  look(128, 128, 64);
  requestRefresh();
  EXPECT_EQ(os_host::armedTimerCount(), 0u);
  resetRefreshTimer();
  look(128, 128, 64);
  EXPECT_EQ(os_host::armedTimerCount(), 1u);
}

TEST_F(RefreshTimer, AStormOfViewsEditsAndFailingDecodesEndsAtRestAndSharp) {
  // Three more images beside the first.
  std::vector<AcDbObjectId> ids{entityId};
  for (int i = 1; i < 4; ++i) {
    ids.push_back(drawing->addImage(dir.wfile("host.png"), {kW * 1.0 * i, 0, 0}, {kW, 0, 0}, {0, kH, 0}));
    ASSERT_TRUE(registry().registerSession(ids.back(), sidPath, {kW * 1.0 * i, 0, 0}, {kW, 0, 0}, {0, kH, 0}));
  }
  std::mt19937 random(7);
  auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int step = 0; step < 10000; ++step) {
    if (random() % 10 == 0) lti_test::failNextReads(1);
    switch (random() % 8) {
      case 0: {  // an adjustment
        AcDbRasterImage* entity = nullptr;
        const AcDbObjectId id = ids[random() % ids.size()];
        if (acdbOpenObject(entity, id, AcDb::kForWrite) == Acad::eOk) {
          entity->setBrightness(static_cast<Adesk::Int8>(30 + random() % 40));
          entity->close();
        }
        break;
      }
      case 1:  // a command ending
        reactor.commandEnded(L"LINE");
        break;
      default:  // a zoom or pan
        look(uniform(-200, 4 * kW + 200), uniform(-100, kH + 100), uniform(2, 600));
    }
    runFor(random() % 200);
  }
  // One image erased at the end of the storm.
  AcDbRasterImage* erased = nullptr;
  ASSERT_EQ(acdbOpenObject(erased, ids.back(), AcDb::kForWrite), Acad::eOk);
  erased->erase();
  erased->close();
  look(256, 128, 128);  // the first image, at two screen pixels a source pixel... and sharp
  ASSERT_TRUE(runUntilIdle());
  EXPECT_FALSE(registry().hasSession(ids.back()));
  for (size_t i = 0; i + 1 < ids.size(); ++i) EXPECT_FALSE(registry().find(ids[i])->renderer->isAwaitingTile());
  EXPECT_TRUE(renderer().tileDrawable().isShown());
  EXPECT_EQ(renderer().regionKey().mag, 1.0);
  registry().clearAll();
  EXPECT_EQ(lti_test::liveReaders(), 0);
  EXPECT_TRUE(arx_host::transients().empty());
}

}  // namespace
