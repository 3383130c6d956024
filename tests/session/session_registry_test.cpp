// The session registry in the stand-in host: sessions made, replaced and
// dropped, the refresh that projects the view onto each image, the plot gate,
// and the faults of other drawings, moved and erased images, colliding keys
// and images left hidden at unload.
#include "arx/arx.h"
#include "arx/arx_test_hooks.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"
#include "arx/host_transients.h"
#include "arx/host_views.h"
#include "image_drawing.h"
#include "image/mrsid_image.h"
#include "os/test_clock.h"
#include "plot/plot_state.h"
#include "png_writer.h"
#include "session/adjust_reactor.h"
#include "session/refresh_timer.h"
#include "session/session_registry.h"
#include "sid_fixture.h"
#include "tiles/deep_zoom_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using testsupport::TempDir;

// Twice as wide as high, like the 800 by 400 screen, so a view of height h shows 2h units across
// at a scale of 400 / h.
constexpr int kW = 512, kH = 256;

// A 512 x 256 .sid on (0,0)-(512,256) of the current drawing, one unit a
// pixel, with a host copy of one eighth; the screen is 800 x 400.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::setCommandLineEcho(false);
    arx_host::setScreenSize({800, 400});
    sidPath = testsupport::writePatternSid(dir, "p.sid", kW, kH, 3);
    test_png::write(dir.file("host.png"), kW / 8, kH / 8);
    drawing = std::make_unique<testsupport::ImageDrawing>();
    // The image is placed but has no session yet. Each test registers it itself and so decides
    // when deep zoom begins.
    entityId = addImage(*drawing, {0, 0, 0});
  }
  void TearDown() override {
    // Must come while the drawings are still open, because clearing the sessions goes back to
    // their images to show them again and detach the reactor.
    registry().clearAll();
    // The plot state, the clock, the transients and the screen size belong to the whole program,
    // so each is put back for the next test.
    plotState() = PlotState{};
    os_test::useRealClock();
    arx_test::resetTransients();
    arx_host::closeAllDocuments();
    arx_host::setScreenSize({1024, 768});
  }

  static SessionRegistry& registry() { return SessionRegistry::instance(); }
  // Takes the drawing as an argument so that a test can put an image into a second one as well.
  AcDbObjectId addImage(testsupport::ImageDrawing& into, const AcGePoint3d& origin) {
    return into.addImage(dir.wfile("host.png"), origin, {kW, 0, 0}, {0, kH, 0});
  }
  // The origin given here goes to the session only and does not move the entity. It has to agree
  // with where the image was placed, unless a test wants the two to differ.
  bool registerImage(AcDbObjectId id, const AcGePoint3d& origin = {0, 0, 0}) {
    return registry().registerSession(id, sidPath, origin, {kW, 0, 0}, {0, kH, 0});
  }
  // Only for an image that has a session: the result of find is followed without a check.
  DeepZoomRenderer& rendererOf(AcDbObjectId id) { return *registry().find(id)->renderer; }
  // Shows model space centred on (x, y), `height` units high.
  void look(double x, double y, double height) {
    ASSERT_TRUE(arx_host::setCurrentView(drawing->database, {{x, y}, height}));
  }
  // Polls until the session's tile is on screen.
  void settle(AcDbObjectId id) {
    // The tile is decoded in real time, so this waits up to 2000 rounds of at least a millisecond
    // each. It gives up without a word, and the checks after the call show whether the tile
    // arrived.
    for (int i = 0; i < 2000 && rendererOf(id).isAwaitingTile(); ++i) {
      registry().pollAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static bool hasAdjustReactor(AcDbObjectId id) {
    AcDbRasterImage* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return false;
    // Asks by trying to remove: success means that the reactor was attached, and it is then put
    // back, so the entity ends as it was. An entity that cannot be opened counts as having none.
    const bool found = entity->removeReactor(&adjustReactor()) == Acad::eOk;
    if (found) entity->addReactor(&adjustReactor());
    entity->close();
    return found;
  }

  TempDir dir;
  std::wstring sidPath;
  std::unique_ptr<testsupport::ImageDrawing> drawing;
  AcDbObjectId entityId;
};

// Registering an image a second time must leave nothing of the first session, neither its view nor
// a missing reactor, and a failed attempt must not bring the old one back.
TEST_F(Registry, RegisteringAgainReplacesTheSessionWholly) {
  ASSERT_TRUE(registerImage(entityId));
  EXPECT_TRUE(registry().hasSession(entityId));
  EXPECT_TRUE(registry().find(entityId)->reactorAttached);
  look(256, 128, 256);
  registry().refreshAll();
  // Gives the first renderer a view, the mark by which it is told from its successor below.
  ASSERT_TRUE(rendererOf(entityId).hasView());
  ASSERT_TRUE(registerImage(entityId));
  EXPECT_FALSE(rendererOf(entityId).hasView());  // a renderer of its own, from scratch
  EXPECT_TRUE(registry().find(entityId)->reactorAttached);
  // The flag above is only the session's own record. This asks the entity, which would show it if
  // dropping the former session had taken the new one's reactor along.
  EXPECT_TRUE(hasAdjustReactor(entityId));

  // A file that cannot be opened: the former session is gone, nothing stored.
  EXPECT_FALSE(registry().registerSession(entityId, dir.wfile("missing.sid"), {}, {kW, 0, 0}, {0, kH, 0}));
  EXPECT_FALSE(registry().hasSessions());
}

// The three results are 1 for a session newly made, 0 for one kept, and -1 for a file that cannot
// be opened.
TEST_F(Registry, RegisterOrUpdateKeepsTheSessionOfTheSameFileOnly) {
  EXPECT_EQ(registry().registerOrUpdate(entityId, sidPath, {0, 0, 0}, {kW, 0, 0}, {0, kH, 0}), 1);
  // The renderer's address stands for the session: the same address after the next call means that
  // nothing was rebuilt.
  const DeepZoomRenderer* first = registry().find(entityId)->renderer.get();
  EXPECT_EQ(registry().registerOrUpdate(entityId, sidPath, {5, 5, 0}, {kW, 0, 0}, {0, kH, 0}), 0);
  EXPECT_EQ(registry().find(entityId)->renderer.get(), first);
  // Kept does not mean untouched: the new placement is taken over by the existing session.
  EXPECT_EQ(registry().find(entityId)->origin, (AcGePoint3d{5, 5, 0}));

  // The definition now names another file: deep zoom reads that one.
  const std::wstring other = testsupport::writePatternSid(dir, "other.sid", 300, 200, 1);
  EXPECT_EQ(registry().registerOrUpdate(entityId, other, {0, 0, 0}, {kW, 0, 0}, {0, kH, 0}), 1);
  // The width of 300 can only come from the second file, since the first is 512 wide.
  EXPECT_EQ(registry().find(entityId)->image->m_width, 300);
  EXPECT_EQ(registry().registerOrUpdate(entityId, dir.wfile("missing.sid"), {}, {kW, 0, 0}, {0, kH, 0}), -1);
  // The former session is dropped as well, so the image does not go on showing detail from a file
  // its definition no longer names.
  EXPECT_FALSE(registry().hasSession(entityId));
}

// Ids that differ only above their low 32 bits must not share a session. Here a and b both end in
// 0x40 and differ above it by 2 and 1, while c ends in 0x10.
TEST(SessionKeys, IdsSharingTheirLow32BitsStayApartInLow32BitOrder) {
  AcDbObjectId a, b, c;
  a.setFromOldId(static_cast<Adesk::IntDbId>(0x200000040LL));
  b.setFromOldId(static_cast<Adesk::IntDbId>(0x100000040LL));
  c.setFromOldId(static_cast<Adesk::IntDbId>(0x300000010LL));
  const auto ka = SessionRegistry::sessionKey(a), kb = SessionRegistry::sessionKey(b), kc = SessionRegistry::sessionKey(c);
  EXPECT_NE(ka, kb);
  // The first half of the key holds the low 32 bits, so a and b are equal there and are told apart
  // by the second half.
  EXPECT_EQ(ka.first, kb.first);
  // The low bits decide before the high ones: c comes first with 0x10 against 0x40, although its
  // high part, 3, is the largest of the three.
  EXPECT_LT(kc, kb);  // ascending by the low 32 bits first
  EXPECT_LT(kb, ka);
}

TEST_F(Registry, RefreshShowsDetailForTheVisiblePartAndHidesAViewThatMissesIt) {
  ASSERT_TRUE(registerImage(entityId));
  look(128, 128, 64);  // 128 x 64 units around (128, 128): scale 400 / 64 = 6.25
  registry().refreshAll();
  DeepZoomRenderer& renderer = rendererOf(entityId);
  ASSERT_TRUE(renderer.hasView());
  // At one unit a pixel the view covers 128 - 64 = 64 to 192 across and 128 - 32 = 96 to 160 in
  // height. The image is 256 high and the view sits at its middle, so y is 96 counted from either
  // edge.
  const PixelRect seen = renderer.lastVisiblePixels();
  EXPECT_EQ(seen.x, 64);
  EXPECT_EQ(seen.y, 96);
  EXPECT_EQ(seen.width, 128);
  EXPECT_EQ(seen.height, 64);
  settle(entityId);
  EXPECT_TRUE(renderer.tileDrawable().isShown());
  // Hiding the host's image is a step of its own. The refresh and the polls only decide that it is
  // wanted, and this call changes the entity.
  registry().applyHostVisibilityAll();
  EXPECT_FALSE(testsupport::showsImage(entityId));

  // Far outside the image, which ends at (512, 256). The detail goes and the session stays, so
  // zooming back needs no new registration.
  look(5000, 5000, 64);
  registry().refreshAll();
  EXPECT_FALSE(renderer.tileDrawable().isShown());
  EXPECT_TRUE(registry().hasSession(entityId));
  registry().applyHostVisibilityAll();
  EXPECT_TRUE(testsupport::showsImage(entityId));
}

// The host refuses every change to an entity on a locked layer: deep zoom
// leaves the host copy shown under its detail and tries no more, so nothing
// keeps the refresh timer going; unlocked, the next detail hides it again.
TEST_F(Registry, AnImageOnALockedLayerKeepsItsHostCopyUnderTheDetail) {
  // The entity is opened only to learn its layer and is closed before the layer is changed.
  auto lockImageLayer = [&](bool locked) {
    AcDbObjectId layerId;
    AcDbRasterImage* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, entityId, AcDb::kForRead), Acad::eOk);
    layerId = entity->layerId();
    entity->close();
    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, layerId, AcDb::kForWrite), Acad::eOk);
    layer->setIsLocked(locked);
    layer->close();
  };
  lockImageLayer(true);
  ASSERT_TRUE(registerImage(entityId));
  look(128, 128, 64);
  registry().refreshAll();
  settle(entityId);
  DeepZoomRenderer& renderer = rendererOf(entityId);
  EXPECT_TRUE(renderer.tileDrawable().isShown()) << "the detail is drawn all the same";
  ASSERT_TRUE(registry().anyHostVisibilityPending()) << "the detail covers the view: deep zoom would hide the copy";
  // This attempt is refused by the host. It must also withdraw the wish to hide the image, which
  // is what the pending check below looks at.
  registry().applyHostVisibilityAll();
  EXPECT_TRUE(testsupport::showsImage(entityId));
  EXPECT_FALSE(registry().anyHostVisibilityPending()) << "nothing left to try again";
  EXPECT_TRUE(renderer.tileDrawable().isShown());

  lockImageLayer(false);
  // The view has to change for new detail to be made: it now starts at 160 - 64 = 96 instead of
  // 64. That detail brings a fresh attempt to hide the copy.
  look(160, 128, 64);
  registry().refreshAll();
  settle(entityId);
  registry().applyHostVisibilityAll();
  EXPECT_FALSE(testsupport::showsImage(entityId)) << "unlocked, the copy is hidden under the detail as before";
}

TEST_F(Registry, OnlyAChangeDeepZoomMustFollowArmsTheRefreshTimer) {
  // Deep zoom hiding the host image is a change of the entity too; a sweep
  // for it would keep every view from coming to rest for another interval.
  const auto edit = [this](const std::function<void(AcDbRasterImage&)>& change) {
    AcDbRasterImage* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, entityId, AcDb::kForWrite), Acad::eOk);
    change(*entity);
    // The adjust reactor hears of the change when the entity is closed, so the timer is already
    // armed or left alone when this returns.
    entity->close();
  };
  struct Change {
    const char* name;
    std::function<void()> make;
    bool arms;
  };
  // The order counts, because all cases share one entity. Its brightness is still 50 when 50 is
  // set again, and it is moved last, since the registration below places the session at the
  // origin.
  const Change changes[] = {
      {"deep zoom hides the host image", [] { registry().applyHostVisibilityAll(); }, false},
      {"the same brightness set again", [&] { edit([](AcDbRasterImage& e) { e.setBrightness(50); }); }, false},
      {"another brightness", [&] { edit([](AcDbRasterImage& e) { e.setBrightness(70); }); }, true},
      {"moved", [&] { edit([](AcDbRasterImage& e) { e.setOrientation({8, 0, 0}, {kW, 0, 0}, {0, kH, 0}); }); }, true},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ASSERT_TRUE(registerImage(entityId));
    look(128, 128, 64);
    registry().refreshAll();
    settle(entityId);
    // Without a pending change the first case would touch nothing, and its unarmed timer would
    // prove nothing.
    ASSERT_TRUE(rendererOf(entityId).hostVisibilityPending());
    // Forgets whatever the steps so far have armed, so that the check below answers for this one
    // change alone.
    resetRefreshTimer();
    change.make();
    EXPECT_EQ(refreshTimerArmed() != 0, change.arms);
    registry().clearAll();
    resetRefreshTimer();
  }
}

TEST_F(Registry, AnErasedImageLosesItsSessionAtTheNextRefresh) {
  ASSERT_TRUE(registerImage(entityId));
  look(256, 128, 256);
  registry().refreshAll();
  settle(entityId);
  AcDbRasterImage* entity = nullptr;
  ASSERT_EQ(acdbOpenObject(entity, entityId, AcDb::kForWrite), Acad::eOk);
  entity->erase();
  entity->close();
  // Erasing does not drop the session by itself. The next refresh finds the image gone and does
  // it.
  EXPECT_TRUE(registry().hasSession(entityId));
  registry().refreshAll();
  EXPECT_FALSE(registry().hasSessions());
  // The detail that was on screen must go with the session, or it would stay drawn over an image
  // that no longer exists.
  EXPECT_TRUE(arx_host::transients().empty());
}

TEST_F(Registry, AMovedImageIsRefreshedAtItsNewPlace) {
  ASSERT_TRUE(registerImage(entityId));
  AcDbRasterImage* entity = nullptr;
  ASSERT_EQ(acdbOpenObject(entity, entityId, AcDb::kForWrite), Acad::eOk);
  // Only the entity moves. The session still holds the origin it was registered with until the
  // refresh reads the new one.
  entity->setOrientation({1000, 0, 0}, {kW, 0, 0}, {0, kH, 0});
  entity->close();
  look(1128, 128, 64);
  registry().refreshAll();
  EXPECT_EQ(registry().find(entityId)->origin, (AcGePoint3d{1000, 0, 0}));
  // The view starts at 1128 - 64 = 1064, which is 64 pixels into an image that begins at 1000.
  // Measured from the old origin it would miss the image altogether.
  EXPECT_EQ(rendererOf(entityId).lastVisiblePixels().x, 64);
}

TEST_F(Registry, OnlyTheCurrentDrawingsImagesTakePartInARefresh) {
  ASSERT_TRUE(registerImage(entityId));
  look(256, 128, 256);
  registry().refreshAll();
  settle(entityId);
  ASSERT_TRUE(rendererOf(entityId).tileDrawable().isShown());

  testsupport::ImageDrawing other;  // becomes current
  const AcDbObjectId otherId = addImage(other, {0, 0, 0});
  ASSERT_TRUE(registerImage(otherId));
  // Set directly, because look works on the first drawing and not on the one that is current now.
  ASSERT_TRUE(arx_host::setCurrentView(other.database, {{256, 128}, 256}));
  registry().refreshAll();
  EXPECT_FALSE(rendererOf(entityId).tileDrawable().isShown());
  EXPECT_TRUE(rendererOf(otherId).hasView());
  // With its detail withdrawn, the first image must not ask for its host copy to be hidden, or
  // that drawing would show neither.
  EXPECT_FALSE(rendererOf(entityId).wantsHostImageHidden());

  // Closing the other drawing drops its session and leaves this one's.
  registry().dropDatabase(other.database);
  EXPECT_FALSE(registry().hasSession(otherId));
  EXPECT_TRUE(registry().hasSession(entityId));
}

// After clearing, the drawing must be as if deep zoom had never run: the image visible, no reactor
// on it and nothing of the detail on screen.
TEST_F(Registry, ClearingAllShowsHiddenImagesAgainAndDetachesTheReactor) {
  ASSERT_TRUE(registerImage(entityId));
  EXPECT_TRUE(hasAdjustReactor(entityId));
  look(128, 128, 64);
  registry().refreshAll();
  settle(entityId);
  registry().applyHostVisibilityAll();
  // Confirms that the copy really is hidden, since otherwise finding it shown after clearAll would
  // say nothing.
  ASSERT_FALSE(testsupport::showsImage(entityId));
  registry().clearAll();
  EXPECT_TRUE(testsupport::showsImage(entityId));
  EXPECT_FALSE(hasAdjustReactor(entityId));
  EXPECT_TRUE(arx_host::transients().empty());
}

TEST_F(Registry, APlotSuspendsRefreshesAndABackgroundPublishEndsAfterFifteenMinutes) {
  ASSERT_TRUE(registerImage(entityId));
  plotState().plotCommandActive = true;
  look(128, 128, 64);
  registry().refreshAll();
  // The refresh returned before it projected any view, so the renderer has still not been given
  // one.
  EXPECT_FALSE(rendererOf(entityId).hasView());
  plotState().plotCommandActive = false;

  // The clock starts at the same 1000 that is set as the start of the publish, so the time
  // advanced is exactly its age.
  os_test::useManualClock(1000);
  plotState().backgroundPublishPending = true;
  plotState().backgroundPublishSince = 1000;
  // Fifteen minutes are 900000 milliseconds. At exactly that age refreshes are still held back,
  // and one millisecond more ends it.
  os_test::advanceClock(900000);
  EXPECT_TRUE(isRefreshSuspended());
  os_test::advanceClock(1);
  EXPECT_FALSE(isRefreshSuspended());
  // The question itself has cleared the flag: isRefreshSuspended gives up an overdue publish when
  // it is asked.
  EXPECT_FALSE(plotState().backgroundPublishPending);

  plotState().backgroundPublishPending = true;
  plotState().plotInProgress = true;
  // Far beyond the limit, yet a plot in progress keeps refreshes suspended and the pending publish
  // is not given up meanwhile.
  os_test::advanceClock(10000000);
  EXPECT_TRUE(isRefreshSuspended());  // a plot still runs
  EXPECT_TRUE(plotState().backgroundPublishPending);
}

}  // namespace
