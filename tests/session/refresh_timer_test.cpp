// The refresh timer and the editor reactor in the stand-in host, on the
// manual clock: debounced view changes, commands that hold the refresh back,
// adjustment refreshes, the plot gate, unload; a storm of random view
// changes, edits and failing decodes after which everything comes to rest;
// and a decoder that faults inside itself, alone and in that storm.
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
#include "os/tick_count.h"
#include "plot/plot_state.h"
#include "png_writer.h"
#include "printed_lines.h"
#include "session/poll_phase.h"
#include "session/refresh_timer.h"
#include "session/session_registry.h"
#include "session/viewport_reactor.h"
#include "sid_fixture.h"
#include "tiles/deep_zoom_renderer.h"
#include "tiles/picture_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <random>
#include <optional>
#include <thread>
#include <vector>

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
    arx_test::clearCommandLine();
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

  // Another image of its own file, right of the last one; its entity id.
  AcDbObjectId addImageOfItsOwn(const std::string& name, int slot) {
    const std::wstring path = testsupport::writePatternSid(dir, name, kW, kH, 3);
    const AcGePoint3d corner(kW * 1.0 * slot, 0, 0);
    const AcDbObjectId id = drawing->addImage(dir.wfile("host.png"), corner, {kW, 0, 0}, {0, kH, 0});
    EXPECT_TRUE(registry().registerSession(id, path, corner, {kW, 0, 0}, {0, kH, 0}));
    return id;
  }
  // Whether the host draws the entity's own image.
  static bool hostImageShown(AcDbObjectId id) {
    AcDbRasterImage* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return false;
    const bool shown = entity->isImageShown();
    entity->close();
    return shown;
  }
  // The one line a decoder fault on `path` prints.
  static std::wstring faultLine(const std::wstring& path, std::uint32_t code) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%08X", static_cast<unsigned>(code));
    return L"Veltrane: the decoder failed on " + path + L" (exception 0x" + text + L"); deep zoom is off for this image.";
  }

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

// A 40000 x 40000 image beside the first, and a view of it at one source
// pixel a screen pixel, refreshed: its region's decode is held until the
// test lets it go, however the manual clock steps from poll to poll.
class RefreshTimerAwaitingARegion : public RefreshTimer {
 protected:
  void SetUp() override {
    RefreshTimer::SetUp();
    lti_test::holdReads(true);
    const std::wstring bigPath = testsupport::writeProceduralSid(dir, "big.sid", 40000, 40000, "rings");
    const AcGePoint3d corner(4.0 * kW, 0, 0);
    const AcDbObjectId big = drawing->addImage(dir.wfile("host.png"), corner, {40000, 0, 0}, {0, 40000, 0});
    ASSERT_TRUE(registry().registerSession(big, bigPath, corner, {40000, 0, 0}, {0, 40000, 0}));
    bigRenderer = registry().find(big)->renderer.get();
    look(4.0 * kW + 20000, 20000, 400);
    runFor(kRefreshIntervalMs);
    ASSERT_TRUE(bigRenderer->isAwaitingTile());
  }
  void TearDown() override {
    lti_test::holdReads(false);  // before the sessions go, which wait for their decodes
    RefreshTimer::TearDown();
  }
  // Steps the clock to the next poll, `lateMs` after it falls due, and runs
  // it; false when the tile arrived or no poll is armed.
  bool runNextPoll(std::uint64_t lateMs = 0) {
    if (!bigRenderer->isAwaitingTile()) return false;
    const std::optional<std::uint64_t> due = os_host::nextTimerDue();
    EXPECT_TRUE(due.has_value()) << "no poll armed while a tile is awaited";
    if (!due) return false;
    os_test::advanceClock(*due + lateMs - GetTickCount64());
    EXPECT_GT(os_host::pumpMessages(), 0);
    polls.push_back(*due + lateMs);
    return true;
  }
  // The ms between the polls run, from the `first`th.
  std::vector<std::uint64_t> spacings(std::size_t first = 1) const {
    std::vector<std::uint64_t> apart;
    for (std::size_t i = first; i < polls.size(); ++i) apart.push_back(polls[i] - polls[i - 1]);
    return apart;
  }

  DeepZoomRenderer* bigRenderer = nullptr;
  std::vector<std::uint64_t> polls;  // the ticks at which the polls ran
};

// While a tile is awaited the two timers poll in turn, half the shortest
// interval apart; a view change leaves the debounce alone armed, and both
// rest once the tile is shown.
TEST_F(RefreshTimerAwaitingARegion, TwoTimersPollInTurnHalfAnIntervalApart) {
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(runNextPoll()) << "poll " << i;
  EXPECT_EQ(spacings(), std::vector<std::uint64_t>(polls.size() - 1, 5));
  EXPECT_EQ(os_host::armedTimerCount(), 2u);
  look(4.0 * kW + 20100, 20000, 400);
  EXPECT_EQ(os_host::armedTimerCount(), 1u);  // no poll runs among the changes of a pan
  lti_test::holdReads(false);
  ASSERT_TRUE(runUntilIdle());
  EXPECT_TRUE(bigRenderer->tileDrawable().isShown());
}

// A poll that runs late (the main thread was busy) puts the two timers out
// of phase; whichever then comes early after the other waits the longer, so
// that after one step they poll half an interval apart again. The refresh
// timer polls first after the debounce, the second poll after it.
struct LatePollCase {
  const char* name;
  std::size_t late;  // the index of the poll that runs 2 ms late
};

class RefreshTimerPhase : public RefreshTimerAwaitingARegion, public ::testing::WithParamInterface<LatePollCase> {};

TEST_P(RefreshTimerPhase, IsMendedAfterALatePoll) {
  const std::size_t late = GetParam().late;
  for (std::size_t i = 0; i < late + 5; ++i) ASSERT_TRUE(runNextPoll(i == late ? 2 : 0)) << "poll " << i;
  // The late poll comes 7 ms after the one before it and 3 before the next;
  // the one after that, 7 again, mends the phase.
  EXPECT_EQ(spacings(late), (std::vector<std::uint64_t>{7, 3, 7, 5, 5}));
}

INSTANTIATE_TEST_SUITE_P(Polls, RefreshTimerPhase,
                         ::testing::Values(LatePollCase{"TheRefreshTimerLate", 2}, LatePollCase{"TheSecondPollLate", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PollIntervalCase {
  const char* name;
  std::uint32_t tick, otherTick;  // this timer's call, the other's last
  unsigned interval;              // what this timer waits next
};

class PollInterval : public ::testing::TestWithParam<PollIntervalCase> {};

TEST_P(PollInterval, KeepsHalfAnIntervalAfterTheOtherTimersPolls) {
  const PollIntervalCase& c = GetParam();
  EXPECT_EQ(pollInterval(c.tick, c.otherTick, 10), c.interval);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, PollInterval,
    ::testing::Values(PollIntervalCase{"HalfAnIntervalAfter", 1005, 1000, 10},
                      PollIntervalCase{"InTheSameTickAsTheOther", 1000, 1000, 15},
                      PollIntervalCase{"EarlyAfterALateOther", 1002, 1000, 13},
                      PollIntervalCase{"LateIsNotMadeLater", 1008, 1000, 10},
                      PollIntervalCase{"APollOfTheOtherMissedBetween", 1013, 1000, 12},
                      PollIntervalCase{"AcrossTheTickCountsWrap", 2, 0xFFFFFFFDu, 10},
                      PollIntervalCase{"EarlyAcrossTheWrap", 1, 0xFFFFFFFFu, 13}),
    [](const auto& info) { return std::string(info.param.name); });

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

// The pictures' bound follows the screen: a screen whose detail would pass
// it lets it grow, a small one gives it back.
TEST_F(RefreshTimer, TheBoundOfThePicturesFollowsTheScreensSize) {
  PictureBudget& budget = PictureBudget::shared();
  // Zoomed out beyond the host's copy: nothing is composed on the huge screen.
  arx_host::setScreenSize({8000, 6000});
  look(256, 128, 60000);
  runFor(200);
  EXPECT_EQ(budget.bound(), PictureBudget::kScreensHeld * 8000 * 6000 * 4);
  arx_host::setScreenSize({800, 400});
  look(256, 128, 6000);
  runFor(200);
  EXPECT_EQ(budget.bound(), PictureBudget::kDefaultBound);
}

// A file cut short while the user looks at it: the first region deep zoom
// gives up on names the file and what is wrong with it, once; a file that
// still opens (a read that failed for some other reason) is not named.
TEST_F(RefreshTimer, AFileCutShortWhileZoomedIsNamedOnceWhenDeepZoomGivesItUp) {
  look(128, 128, 64);
  ASSERT_TRUE(runUntilIdle());
  ASSERT_FALSE(hostImageShown(entityId));

  // A read failing alone says nothing.
  lti_test::failNextReads(100);
  arx_test::clearCommandLine();
  look(128, 128, 1024);  // half resolution: blocks not decoded yet
  ASSERT_TRUE(runUntilIdle());
  ASSERT_TRUE(renderer().hasGivenUpRegion());
  EXPECT_TRUE(testsupport::printedLines().empty());
  lti_test::resetFailures();

  std::filesystem::resize_file(std::filesystem::path(sidPath), 300);
  look(128, 128, 2048);  // a quarter: more blocks the file no longer holds
  ASSERT_TRUE(runUntilIdle());
  reactor.commandEnded(L"ZOOM");
  look(130, 128, 2048);
  ASSERT_TRUE(runUntilIdle());
  const std::vector<std::wstring> lines = testsupport::printedLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(L"Veltrane: deep zoom gave up on " + sidPath + L": the file ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(L"(decoder status 10"), std::wstring::npos) << lines[0];
  EXPECT_NE(lines[0].find(L"; the drawing shows its own lower-resolution image of it."), std::wstring::npos);
}

struct FaultKind {
  const char* name;
  lti_test::Fault kind;
  std::uint32_t code;      // asked of the stand-in
  std::uint32_t reported;  // as the guard reports it
};

const auto kFaultKinds = ::testing::Values(
    FaultKind{"ProcessorFault", lti_test::Fault::AccessViolation, 0, 0xC0000005},
    FaultKind{"RaisedException", lti_test::Fault::RaisedException, 0xE0001234, 0xE0001234});

class DeepZoomFault : public RefreshTimer, public ::testing::WithParamInterface<FaultKind> {};

TEST_P(DeepZoomFault, AFaultInTheWorkerTurnsThatImageOffWhileTheOthersGoOnAndTheTimerRests) {
  const AcDbObjectId other = addImageOfItsOwn("q.sid", 1);
  ASSERT_TRUE(lti_test::faultNextDecodes(sidPath, 1, GetParam().kind, GetParam().code));
  arx_test::clearCommandLine();
  look(kW, 128, 256);  // both images, at two screen pixels a source pixel
  ASSERT_TRUE(runUntilIdle());

  EXPECT_EQ(testsupport::printedLines(), std::vector<std::wstring>{faultLine(sidPath, GetParam().reported)});
  EXPECT_FALSE(registry().hasSession(entityId));
  EXPECT_TRUE(hostImageShown(entityId));
  DeepZoomSession* faulted = registry().find(entityId);
  ASSERT_NE(faulted, nullptr);
  EXPECT_TRUE(faulted->image->m_mutex.try_lock());
  faulted->image->m_mutex.unlock();

  const DeepZoomRenderer& going = *registry().find(other)->renderer;
  EXPECT_TRUE(going.tileDrawable().isShown());
  EXPECT_FALSE(going.isAwaitingTile());
  EXPECT_FALSE(hostImageShown(other));
  EXPECT_EQ(os_host::armedTimerCount(), 0u);

  // Later views, edits and commands never decode the faulted file again and say nothing more.
  const int delivered = lti_test::faultsDelivered();
  ASSERT_TRUE(lti_test::faultNextDecodes(sidPath, 5, GetParam().kind, GetParam().code));
  look(128, 100, 64);
  reactor.commandEnded(L"LINE");
  ASSERT_TRUE(runUntilIdle());
  EXPECT_EQ(lti_test::faultsDelivered(), delivered);
  EXPECT_EQ(testsupport::printedLines().size(), 1u);
  EXPECT_TRUE(hostImageShown(entityId));
}

TEST_P(DeepZoomFault, AStormOfViewsWithDecoderFaultsEndsAtRestWithNoLockHeld) {
  // The storm above, on four images of four files: at one step in fifty the
  // next decode of one of the last three faults, and an image whose deep
  // zoom went off is attached again now and then. The first never faults.
  std::vector<AcDbObjectId> ids{entityId};
  std::vector<std::wstring> paths{sidPath};
  for (int i = 1; i < 4; ++i) {
    // Built step by step: the optimiser's overlap check misreads "s" + ... + ".sid".
    std::string name = "s";
    name += std::to_string(i);
    name += ".sid";
    ids.push_back(addImageOfItsOwn(name, i));
    paths.push_back(registry().find(ids.back())->sourcePath);
  }
  arx_test::clearCommandLine();
  const int delivered = lti_test::faultsDelivered();
  std::mt19937 random(11);
  auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int step = 0; step < 10000; ++step) {
    if (random() % 50 == 0) {
      const std::size_t i = 1 + random() % 3;
      lti_test::faultNextDecodes(paths[i], 1, GetParam().kind, GetParam().code);
      // Its deep zoom off and on again later: a small image's blocks are soon
      // all cached, and only an image attached anew decodes again.
      registry().removeSession(ids[i]);
    }
    if (random() % 10 == 0) lti_test::failNextReads(1);
    switch (random() % 10) {
      case 0: {  // an adjustment
        AcDbRasterImage* entity = nullptr;
        if (acdbOpenObject(entity, ids[random() % ids.size()], AcDb::kForWrite) == Acad::eOk) {
          entity->setBrightness(static_cast<Adesk::Int8>(30 + random() % 40));
          entity->close();
        }
        break;
      }
      case 1:  // a command ending
        reactor.commandEnded(L"LINE");
        break;
      case 2: {  // an image whose deep zoom is off attached again
        const std::size_t i = 1 + random() % 3;
        if (!registry().hasSession(ids[i]))
          registry().registerSession(ids[i], paths[i], {kW * 1.0 * i, 0, 0}, {kW, 0, 0}, {0, kH, 0});
        break;
      }
      default:  // a zoom or pan
        look(uniform(-200, 4 * kW + 200), uniform(-100, kH + 100), uniform(2, 600));
    }
    runFor(random() % 200);
  }
  // How many of the storm's faults the worker reaches depends on how fast it
  // decodes against the clock; this one it reaches whatever the machine's
  // load: the second image attached anew, its next decode armed, and in view.
  registry().removeSession(ids[1]);
  ASSERT_TRUE(lti_test::faultNextDecodes(paths[1], 1, GetParam().kind, GetParam().code));
  ASSERT_TRUE(registry().registerSession(ids[1], paths[1], {kW * 1.0, 0, 0}, {kW, 0, 0}, {0, kH, 0}));
  look(kW * 1.5, kH / 2.0, 128);
  ASSERT_TRUE(runUntilIdle());
  lti_test::resetFailures();
  look(256, 128, 128);  // the first image, sharp
  ASSERT_TRUE(runUntilIdle());
  reactor.commandEnded(L"LINE");  // reports what the last sweep left
  ASSERT_TRUE(runUntilIdle());

  // Each fault named once, and only faults.
  const int faults = lti_test::faultsDelivered() - delivered;
  EXPECT_GE(faults, 1);
  RecordProperty("faults", faults);
  const std::vector<std::wstring> lines = testsupport::printedLines();
  EXPECT_EQ(static_cast<int>(lines.size()), faults);
  for (const std::wstring& line : lines) {
    bool named = false;
    for (std::size_t i = 1; i < paths.size(); ++i) named = named || line == faultLine(paths[i], GetParam().reported);
    EXPECT_TRUE(named) << std::string(line.begin(), line.end());
  }
  EXPECT_EQ(os_host::armedTimerCount(), 0u);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    DeepZoomSession* session = registry().find(ids[i]);
    ASSERT_NE(session, nullptr) << i;
    EXPECT_TRUE(session->image->m_mutex.try_lock()) << i;
    session->image->m_mutex.unlock();
    if (session->renderer) {
      EXPECT_FALSE(session->renderer->isAwaitingTile()) << i;
    } else {
      EXPECT_TRUE(hostImageShown(ids[i])) << i;
    }
  }
  EXPECT_TRUE(renderer().tileDrawable().isShown());
  EXPECT_EQ(renderer().regionKey().mag, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeepZoomFault, kFaultKinds, [](const auto& info) { return std::string(info.param.name); });

}  // namespace
