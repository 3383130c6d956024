// queryCurrentView against the host stand-in's own system variables, layouts
// and floating viewports.
#include "arx/arx.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"
#include "arx/host_views.h"
#include "session/view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A drawing of its own, current in the host. In the layout "Sheet", the
// paper screen (0,0)-(200,100) at 4 pixels a unit shows two floating
// viewports:
// - inner: paper (10,10)-(50,40), 2 model units a paper unit around model
//   (100,50); overlap 1200;
// - edge: paper (170,10)-(210,90), half a model unit a paper unit around
//   model (0,0); only columns 170..200 on screen, overlap 2400.
// Thread-safety: one test thread.
class CurrentView : public ::testing::Test {
 protected:
  // The view numbers follow from this screen: a view 100 units high over 400 pixel rows gives 4
  // pixels a unit, and 800 columns at that scale are 200 units wide.
  void SetUp() override {
    arx_host::setScreenSize({800, 400});
    document = arx_host::createDocument(std::make_unique<AcDbDatabase>());
    database = document->database();
  }
  // Simulated read failures are cleared here as well as in the loops, because a failed ASSERT
  // leaves a test before its own reset runs. The other screen size keeps 800 x 400 from carrying
  // over.
  void TearDown() override {
    arx_test::clearSysVarFailures();
    arx_host::closeAllDocuments();
    arx_host::setScreenSize({1024, 768});
  }

  // Centre (100,50) and height 100 place the paper screen at (0,0)-(200,100). An ASSERT that fails
  // in here returns from this helper only, so the calling test still runs on.
  void enterSheetWithViewports() {
    ASSERT_EQ(arx_host::setLayout(database, L"Sheet", true), Acad::eOk);
    ASSERT_TRUE(arx_host::setCurrentView(database, {{100, 50}, 100}));
    ASSERT_EQ(arx_host::addFloatingViewport(database, {10, 10}, {50, 40}, inner), Acad::eOk);
    ASSERT_EQ(arx_host::addFloatingViewport(database, {170, 10}, {210, 90}, edge), Acad::eOk);
    // Target and centre add up to the model point looked at: (5,5) + (95,45) = (100,50). Splitting
    // it this way catches a reader that takes only one of them. Height 60 over 30 paper units
    // gives the factor 2.
    setView(inner, {5, 5, 0}, {95, 45}, 60, 0);
    setView(edge, {0, 0, 0}, {0, 0}, 40, 0);
  }
  // A failed open returns before the null pointer is used. The close matters too, since an object
  // left open for write refuses later opens.
  void setView(AcDbObjectId id, AcGePoint3d target, AcGePoint2d center, double height, double twist) {
    AcDbViewport* viewport = nullptr;
    ASSERT_EQ(acdbOpenObject(viewport, id, AcDb::kForWrite), Acad::eOk);
    viewport->setViewTarget(target);
    viewport->setViewCenter(center);
    viewport->setViewHeight(height);
    viewport->setTwistAngle(twist);
    viewport->close();
  }
  static void expectView(const ViewRect& rect, double ppu, const ViewRect& want, double wantPpu) {
    EXPECT_NEAR(rect.minX, want.minX, 1e-9);
    EXPECT_NEAR(rect.minY, want.minY, 1e-9);
    EXPECT_NEAR(rect.maxX, want.maxX, 1e-9);
    EXPECT_NEAR(rect.maxY, want.maxY, 1e-9);
    EXPECT_NEAR(ppu, wantPpu, 1e-12);
  }

  AcApDocument* document = nullptr;  // the drawing's document, owned by the host
  AcDbDatabase* database = nullptr;  // its database
  AcDbObjectId inner, edge;          // the floating viewports, once made
};

// 800 rows over 100 units give 8 pixels a unit, so 1600 columns show 200 units: 500 ± 100 across
// and 300 ± 50 up.
TEST_F(CurrentView, ModelSpaceIsTheScreenRectangle) {
  arx_host::setScreenSize({1600, 800});
  ASSERT_TRUE(arx_host::setCurrentView(database, {{500, 300}, 100}));
  ViewRect rect;
  double ppu = 0;
  ASSERT_TRUE(queryCurrentView(rect, ppu));
  expectView(rect, ppu, {400, 250, 600, 350}, 8);
}

// The edge viewport wins with 2400 against 1200. Its visible columns 170..200 lie -20..10 from its
// centre 190, which at 0.5 become -10..5 in the model, and 4 pixels a paper unit become 4 / 0.5 =
// 8.
TEST_F(CurrentView, PaperSpaceLooksThroughTheViewportThatOverlapsMost) {
  enterSheetWithViewports();
  ViewRect rect;
  double ppu = 0;
  ASSERT_TRUE(queryCurrentView(rect, ppu));
  expectView(rect, ppu, {-10, -20, 5, 20}, 8);

  // Without the edge viewport the inner one is the only candidate.
  AcDbEntity* erased = nullptr;
  ASSERT_EQ(acdbOpenObject(erased, edge, AcDb::kForWrite), Acad::eOk);
  erased->erase(true);
  erased->close();
  ASSERT_TRUE(queryCurrentView(rect, ppu));
  expectView(rect, ppu, {60, 20, 140, 80}, 2);
}

// The half diagonal of 40 x 80 paper units is about 44.72, or 22.36 model units at 0.5. A square
// of that half side holds the view at any angle, and the screen edge does not cut it.
TEST_F(CurrentView, ATwistedViewportGivesTheSquareAroundItsWholeView) {
  enterSheetWithViewports();
  setView(edge, {0, 0, 0}, {0, 0}, 40, 0.3);
  ViewRect rect;
  double ppu = 0;
  ASSERT_TRUE(queryCurrentView(rect, ppu));
  const double r = std::hypot(40.0, 80.0) * 0.5 * 0.5;
  expectView(rect, ppu, {-r, -r, r, r}, 8);
}

// The edge viewport still has the larger overlap, so a choice made here by mistake would return
// (-10,-20)-(5,20) and fail.
TEST_F(CurrentView, InsideAFloatingViewportItsOwnViewIsReturnedUnchanged) {
  enterSheetWithViewports();
  // The inner viewport is 160 x 120 pixels and shows 60 units around (100, 50).
  ASSERT_EQ(arx_host::setModelSpaceViewport(database, inner), Acad::eOk);
  ViewRect rect;
  double ppu = 0;
  ASSERT_TRUE(queryCurrentView(rect, ppu));
  expectView(rect, ppu, {60, 20, 140, 80}, 2);
}

TEST_F(CurrentView, LayoutWithoutFloatingViewportsIsThePaperScreen) {
  ASSERT_EQ(arx_host::setLayout(database, L"Sheet", true), Acad::eOk);
  ASSERT_TRUE(arx_host::setCurrentView(database, {{100, 50}, 100}));
  ViewRect rect;
  double ppu = 0;
  ASSERT_TRUE(queryCurrentView(rect, ppu));
  expectView(rect, ppu, {0, 0, 200, 100}, 4);
}

// An unreadable layout variable is no failure: the call succeeds and gives the paper screen,
// although two viewports qualify. Each failure is lifted before the next name, so each variable is
// tested alone.
TEST_F(CurrentView, LayoutVariablesThatCannotBeReadKeepThePaperScreen) {
  enterSheetWithViewports();
  for (const wchar_t* name : {L"TILEMODE", L"CVPORT"}) {
    SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
    arx_test::failSysVarReads(name, true);
    ViewRect rect;
    double ppu = 0;
    ASSERT_TRUE(queryCurrentView(rect, ppu));
    expectView(rect, ppu, {0, 0, 200, 100}, 4);
    arx_test::failSysVarReads(name, false);
  }
}

// Without centre, height or screen size there is no rectangle to compute. The prefilled 1, 2, 3, 4
// and 5 show that nothing is written before the failure is known.
TEST_F(CurrentView, ViewVariablesThatCannotBeReadFailAndChangeNothing) {
  for (const wchar_t* name : {L"VIEWCTR", L"VIEWSIZE", L"SCREENSIZE"}) {
    SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
    arx_test::failSysVarReads(name, true);
    ViewRect rect{1, 2, 3, 4};
    double ppu = 5;
    EXPECT_FALSE(queryCurrentView(rect, ppu));
    expectView(rect, ppu, {1, 2, 3, 4}, 5);
    arx_test::failSysVarReads(name, false);
  }
  arx_host::closeAllDocuments();
  ViewRect rect{1, 2, 3, 4};
  double ppu = 5;
  EXPECT_FALSE(queryCurrentView(rect, ppu)) << "no drawing, no view";
}

// Numbers start at 2 because 1 belongs to the paper space viewport itself. The edge viewport's
// centre 190 is the middle of 170 and 210, including the part that is off screen.
TEST_F(CurrentView, FloatingViewportsAreReadInTheLayoutsOrderWithTheirNumbers) {
  enterSheetWithViewports();
  std::vector<FloatingViewport> found = readFloatingViewports();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].number, 2);
  EXPECT_DOUBLE_EQ(found[0].modelCenterX, 100);
  EXPECT_DOUBLE_EQ(found[0].modelCenterY, 50);
  EXPECT_EQ(found[1].number, 3);
  EXPECT_DOUBLE_EQ(found[1].centerX, 190);
  EXPECT_TRUE(paperSpaceViewportActive());
  ASSERT_EQ(arx_host::setModel(database), Acad::eOk);
  EXPECT_FALSE(paperSpaceViewportActive());
  EXPECT_TRUE(readFloatingViewports().empty()) << "model space holds no floating viewports";
}

}  // namespace
