// OrvelleTileDrawable against the host stand-in's transient manager: where it
// registers, how it follows space switches, and what it draws.
#include "arx/arx.h"
#include "arx/host_documents.h"
#include "arx/host_transients.h"
#include "arx/host_views.h"
#include "draw_events.h"
#include "tile_fixtures.h"
#include "tiles/tile_drawable.h"

#include "dbents.h"
#include "dbsymtb.h"
#include "rxclass.h"
#include "rxdict.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Call = arx_test::TransientCall;

// One host call as the tests compare them.
struct SeenCall {
  Call::Kind kind;
  std::vector<int> viewports;
  bool operator==(const SeenCall&) const = default;
};
void PrintTo(const SeenCall& c, std::ostream* os) {
  *os << (c.kind == Call::kAdd ? "add" : c.kind == Call::kUpdate ? "update" : "erase") << " [";
  for (int n : c.viewports) *os << n << " ";
  *os << "]";
}

// A current drawing of its own and a clean transient manager. In the layout
// "Sheet" two floating viewports (numbers 2 and 3) sit beside its own
// paper-space viewport. Thread-safety: one test thread.
class TileDrawableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::resetTransients();
    database = arx_host::createDocument(std::make_unique<AcDbDatabase>())->database();
  }
  void TearDown() override {
    drawable.reset();
    arx_host::closeAllDocuments();
    arx_test::resetTransients();
  }
  void enterSheet() {
    ASSERT_EQ(arx_host::setLayout(database, L"Sheet", true), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(arx_host::addFloatingViewport(database, {10, 10}, {50, 40}, id), Acad::eOk);
    ASSERT_EQ(arx_host::addFloatingViewport(database, {60, 10}, {100, 40}, id), Acad::eOk);
  }
  // The manager's calls for the drawable since the last look, then forgets them.
  std::vector<SeenCall> calls() {
    std::vector<SeenCall> seen;
    for (const Call& call : arx_test::transientCalls())
      if (call.drawable == drawable.get()) seen.push_back({call.kind, call.viewports});
    arx_test::clearTransientCalls();
    return seen;
  }
  std::vector<int> viewportsShowing() {
    std::vector<int> shown;
    for (const auto& entry : arx_host::transients())
      if (entry.drawable == drawable.get())
        for (int n = 1; n <= 4; ++n)
          if (arx_host::showsIn(entry, n)) shown.push_back(n);
    return shown;
  }

  AcDbDatabase* database = nullptr;                                     // the current drawing, owned by the host
  std::unique_ptr<OrvelleTileDrawable> drawable = std::make_unique<OrvelleTileDrawable>();  // under test
};

TEST_F(TileDrawableTest, ShowTwiceAddsOnceThenUpdates) {
  EXPECT_FALSE(drawable->isShown());
  ASSERT_TRUE(drawable->show());
  ASSERT_TRUE(drawable->show());
  EXPECT_EQ(calls(), (std::vector<SeenCall>{{Call::kAdd, {}}, {Call::kUpdate, {}}}));
  EXPECT_TRUE(drawable->isShown());
  EXPECT_EQ(drawable->viewportCount(), 0);
  EXPECT_EQ(viewportsShowing(), (std::vector<int>{2, 3, 4})) << "every model viewport";
}

TEST_F(TileDrawableTest, SwitchingSpacesErasesWithTheOldListAndAddsWithTheNew) {
  ASSERT_TRUE(drawable->show());
  enterSheet();
  calls();
  ASSERT_TRUE(drawable->show());
  EXPECT_EQ(calls(), (std::vector<SeenCall>{{Call::kErase, {}}, {Call::kAdd, {2, 3}}}));
  EXPECT_EQ(drawable->viewportCount(), 2);
  EXPECT_EQ(viewportsShowing(), (std::vector<int>{2, 3})) << "the floating viewports, not the sheet";
  ASSERT_TRUE(drawable->show());
  EXPECT_EQ(calls(), (std::vector<SeenCall>{{Call::kUpdate, {2, 3}}}));

  // Inside a floating viewport the list is empty again.
  ASSERT_EQ(arx_host::setModelSpaceViewport(database), Acad::eOk);
  ASSERT_TRUE(drawable->show());
  EXPECT_EQ(calls(), (std::vector<SeenCall>{{Call::kErase, {2, 3}}, {Call::kAdd, {}}}));

  ASSERT_EQ(arx_host::setPaperSpace(database), Acad::eOk);
  ASSERT_TRUE(drawable->show());
  ASSERT_EQ(arx_host::setModel(database), Acad::eOk);
  calls();
  ASSERT_TRUE(drawable->show());
  EXPECT_EQ(calls(), (std::vector<SeenCall>{{Call::kErase, {2, 3}}, {Call::kAdd, {}}}));
  EXPECT_EQ(drawable->viewportCount(), 0);
}

TEST_F(TileDrawableTest, EraseCallsTheHostOnlyWhenShown) {
  drawable->erase();
  EXPECT_TRUE(calls().empty()) << "never shown: no host call";
  enterSheet();
  ASSERT_TRUE(drawable->show());
  calls();
  drawable->erase();
  EXPECT_EQ(calls(), (std::vector<SeenCall>{{Call::kErase, {2, 3}}}));
  EXPECT_FALSE(drawable->isShown());
  EXPECT_TRUE(viewportsShowing().empty());
  drawable->erase();
  EXPECT_TRUE(calls().empty());

  // Without a manager the drawable still counts as erased.
  ASSERT_TRUE(drawable->show());
  arx_test::setTransientManagerAvailable(false);
  calls();
  drawable->erase();
  EXPECT_FALSE(drawable->isShown());
  EXPECT_TRUE(calls().empty());
}

TEST_F(TileDrawableTest, ShowFailsWithoutAManagerOrWhenRefusedAndTriesAgainLater) {
  arx_test::setTransientManagerAvailable(false);
  EXPECT_FALSE(drawable->show());
  EXPECT_FALSE(drawable->isShown());
  arx_test::setTransientManagerAvailable(true);
  arx_test::refuseTransients(1);
  EXPECT_FALSE(drawable->show());
  EXPECT_FALSE(drawable->isShown());
  EXPECT_TRUE(drawable->show());
  EXPECT_TRUE(drawable->isShown());
}

TEST_F(TileDrawableTest, DestroyingAShownDrawableTakesItOutOfTheHost) {
  enterSheet();
  ASSERT_TRUE(drawable->show());
  OrvelleTileDrawable* gone = drawable.get();
  drawable.reset();
  for (const auto& entry : arx_host::transients()) EXPECT_NE(entry.drawable, gone);
}

TEST_F(TileDrawableTest, IsANonPlottableViewDependentGeometryDrawable) {
  AcGiDrawableTraits traits;
  EXPECT_EQ(drawable->setAttributes(&traits), 0x4800u);
  EXPECT_FALSE(drawable->isPersistent());
  EXPECT_TRUE(drawable->id().isNull());
  EXPECT_EQ(drawable->drawableType(), AcGiDrawable::kGeometry);
  AcDbExtents extents;
  EXPECT_FALSE(drawable->bounds(extents));
}

// The drawable's runtime class exists from the application's rxInit (at
// load) to its deleteAcRxClass (at unload), as an application's class does.
TEST_F(TileDrawableTest, ItsClassExistsFromRxInitToDeleteAcRxClass) {
  if (OrvelleTileDrawable::desc() != nullptr) deleteAcRxClass<OrvelleTileDrawable>();
  EXPECT_EQ(OrvelleTileDrawable::desc(), nullptr);
  EXPECT_FALSE(drawable->isKindOf(AcGiDrawable::desc())) << "no class yet: of no class";
  EXPECT_EQ(OrvelleTileDrawable::cast(drawable.get()), nullptr);

  OrvelleTileDrawable::rxInit();
  acrxBuildClassHierarchy();
  ASSERT_NE(OrvelleTileDrawable::desc(), nullptr);
  EXPECT_EQ(OrvelleTileDrawable::desc()->myParent(), AcGiDrawable::desc());
  EXPECT_TRUE(drawable->isKindOf(AcGiDrawable::desc()));
  EXPECT_EQ(OrvelleTileDrawable::cast(drawable.get()), drawable.get());
  EXPECT_EQ(acrxClassDictionary()->at(L"OrvelleTileDrawable"), OrvelleTileDrawable::desc());

  deleteAcRxClass<OrvelleTileDrawable>();
  EXPECT_EQ(OrvelleTileDrawable::desc(), nullptr);
  EXPECT_EQ(acrxClassDictionary()->at(L"OrvelleTileDrawable"), nullptr);
}

// ---- drawing ----

struct DrawCase {
  std::string name;
  int detailFade;    // -1: no detail
  int overviewFade;  // -1: no overview
  std::vector<std::string> drawn;  // "detail" / "overview" with "8bit" or "off", in order
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class TileDrawing : public ::testing::TestWithParam<DrawCase> {};

std::vector<std::string> drawnBy(OrvelleTileDrawable& drawable) {
  std::vector<std::string> drawn;
  arx_host::drawDrawable(&drawable, 2, [&](const arx_host::DrawnPicture& picture) {
    // The detail lies at x = 10, the overview at x = 0 (see below).
    std::string which = picture.position.x == 10 ? "detail" : "overview";
    drawn.push_back(which + (picture.transparency == AcGiGeometry::kTransparency8Bit ? " 8bit"
                             : picture.transparency == AcGiGeometry::kTransparencyOff ? " off"
                                                                                      : " other"));
  });
  return drawn;
}

TEST_P(TileDrawing, DrawsOverviewThenDetailAndOnlyTheDetailUnderFade) {
  const DrawCase& c = GetParam();
  OrvelleTileDrawable drawable;
  if (c.overviewFade >= 0) drawable.setOverviewTile(tilefix::tile(4, 2, {0, 0, 255, 255}, c.overviewFade, {0, 0, 0}));
  if (c.detailFade >= 0) drawable.setDetailTile(tilefix::tile(2, 2, {255, 0, 0, 255}, c.detailFade, {10, 0, 0}));
  EXPECT_EQ(drawnBy(drawable), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TileDrawing,
    ::testing::Values(DrawCase{"FadedDetailHidesTheOverview", 30, 0, {"detail 8bit"}},
                      DrawCase{"OpaqueDetailOverOverview", 0, 0, {"overview off", "detail off"}},
                      DrawCase{"OpaqueDetailOverFadedOverview", 0, 20, {"overview 8bit", "detail off"}},
                      DrawCase{"OverviewAlone", -1, 0, {"overview off"}},
                      DrawCase{"FadedOverviewAlone", -1, 40, {"overview 8bit"}},
                      DrawCase{"FadedDetailAlone", 30, -1, {"detail 8bit"}},
                      DrawCase{"NoPictures", -1, -1, {}}),
    [](const auto& info) { return info.param.name; });

TEST(TileDrawingPictures, HandsTheHostThePicturesPixelsAndPlacement) {
  OrvelleTileDrawable drawable;
  auto detail = tilefix::tile(3, 2, {1, 2, 3, 4}, 0, {10, 20, 0});
  const std::uint8_t* pixels = detail->pixels.data();
  drawable.setDetailTile(detail);
  int pictures = 0;
  arx_host::drawDrawable(&drawable, 2, [&](const arx_host::DrawnPicture& picture) {
    ++pictures;
    EXPECT_EQ(picture.image->width(), 3u);
    EXPECT_EQ(picture.image->height(), 2u);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(picture.image->image()), pixels) << "no copy";
    EXPECT_EQ(picture.position, AcGePoint3d(10, 20, 0));
    EXPECT_EQ(picture.u, AcGeVector3d(30, 0, 0));
    EXPECT_EQ(picture.v, AcGeVector3d(0, 20, 0));
  });
  EXPECT_EQ(pictures, 1);
}

TEST(TileDrawingPictures, UnusableDescriptorsKeepThePreviousPicture) {
  OrvelleTileDrawable drawable;
  drawable.setDetailTile(tilefix::tile(2, 2, {255, 0, 0, 255}, 0, {10, 0, 0}));
  auto shortPixels = tilefix::tile(2, 2, {0, 255, 0, 255}, 0, {10, 0, 0});
  const_cast<OrvelleTileDescriptor&>(*shortPixels).pixels.pop_back();
  auto noWidth = tilefix::tile(2, 2, {0, 255, 0, 255}, 0, {10, 0, 0});
  const_cast<OrvelleTileDescriptor&>(*noWidth).width = 0;
  auto negativeHeight = tilefix::tile(2, 2, {0, 255, 0, 255}, 0, {10, 0, 0});
  const_cast<OrvelleTileDescriptor&>(*negativeHeight).height = -2;
  for (auto& bad : {shortPixels, noWidth, negativeHeight, std::shared_ptr<const OrvelleTileDescriptor>()}) {
    drawable.setDetailTile(bad);
    drawable.setOverviewTile(bad);
  }
  std::vector<int> blues;
  arx_host::drawDrawable(&drawable, 2, [&](const arx_host::DrawnPicture& picture) {
    blues.push_back(picture.image->image()[0].blue());
  });
  EXPECT_EQ(blues, std::vector<int>{255}) << "the first detail stays, no overview appears";
}

TEST(TileDrawingPictures, NullWorldDrawDrawsNothingAndSucceeds) {
  OrvelleTileDrawable drawable;
  EXPECT_TRUE(drawable.subWorldDraw(nullptr));
  drawable.setDetailTile(tilefix::tile(1, 1, {1, 1, 1, 255}, 0, {0, 0, 0}));
  EXPECT_TRUE(drawable.subWorldDraw(nullptr));
}

}  // namespace

namespace {

// What the drawable hands the host, in order: pictures, clips pushed (with
// their points) and popped, and entities drawn. Thread-safety: one test thread.
class DrawRecorder : public testsupport::DrawEvents {
 public:
  void picture(const arx_host::DrawnPicture& p) override { events.push_back("picture " + std::to_string(int(p.position.x))); }
  void entity(const AcDbEntity*) override { events.push_back("entity"); }
};

// The pictures, the image's clip and what lies above it, and what reaches the host.
struct AboveCase {
  std::string name;
  bool overview;                      // an overview (0,0)-(100,50) under the detail
  int detailFade;                     // the detail (10,10)-(30,20)'s fade
  std::vector<ClipPoint> clip;        // the image's clip boundary
  bool entityAbove;                   // a line lies above the image
  std::vector<std::string> expected;  // the host's calls
};

}  // namespace

// What lies above is drawn after the pictures, only inside the area they
// cover (and the clip boundary), so that it never covers the host's own
// drawing elsewhere (a floating viewport's border, the entity itself).
TEST_F(TileDrawableTest, WhatLiesAboveIsDrawnOverThePicturesInsideTheirArea) {
  AcDbObjectId lineId;
  {
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(acdbOpenObject(model, database->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto line = std::make_unique<AcDbLine>(AcGePoint3d(0, 15, 0), AcGePoint3d(100, 15, 0));
    ASSERT_EQ(model->appendAcDbEntity(lineId, line.get()), Acad::eOk);
    line.release()->close();
    model->close();
  }
  const std::vector<AboveCase> cases{
      {"DetailAlone", false, 0, {}, true, {"picture 10", "push 10,10 30,10 30,20 10,20", "entity", "pop"}},
      {"OverDetailAndOverview", true, 0, {}, true,
       {"picture 0", "picture 10", "push 0,0 100,0 100,50 0,50", "entity", "pop"}},
      // A faded detail is drawn alone, and only its area is covered.
      {"FadedDetail", true, 128, {}, true, {"picture 10", "push 10,10 30,10 30,20 10,20", "entity", "pop"}},
      {"InsideTheClipBoundary", false, 0, {{12, 12}, {28, 12}, {20, 19}}, true,
       {"push 12,12 28,12 20,19", "picture 10", "push 10,10 30,10 30,20 10,20", "entity", "pop", "pop"}},
      {"NothingAbove", false, 0, {}, false, {"picture 10"}},
  };
  for (const AboveCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrvelleTileDrawable under;
    if (c.overview) under.setOverviewTile(tilefix::tile(10, 5, {0, 0, 255, 255}, 0, {0, 0, 0}, 100, 50));
    under.setDetailTile(tilefix::tile(20, 10, {255, 0, 0, 255}, c.detailFade, {10, 10, 0}, 20, 10));
    under.setClipPolygon(c.clip);
    under.setEntitiesAbove(c.entityAbove ? std::vector<AcDbObjectId>{lineId} : std::vector<AcDbObjectId>{});
    DrawRecorder recorder;
    arx_host::drawDrawable(&under, 2, recorder);
    EXPECT_EQ(recorder.events, c.expected);
  }
}
