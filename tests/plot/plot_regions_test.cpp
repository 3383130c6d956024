// The pure parts of plot page rendering: the plot scale, the regions a page
// shows, and the requests each image makes of them within the pixel budget.
#include "dbplotsettings.h"
#include "plot/plot_regions.h"
#include "plot/plot_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kMm = 1 / 25.4;

// ---- plotScale ----

struct ScaleCase {
  std::string name;
  bool standard;                          // a standard scale applies
  AcDbPlotSettings::StdScaleType type;    // that scale
  double numerator, denominator;          // the custom scale otherwise
  bool inches;                            // paper units
  double expected;                        // paper inches per drawing unit
};

class PlotScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PlotScaleTest, PaperInchesPerDrawingUnit) {
  const ScaleCase& c = GetParam();
  AcDbPlotSettings settings(true);
  settings.setUseStandardScale(c.standard);
  settings.setStdScaleType(c.type);
  settings.setCustomPrintScale(c.numerator, c.denominator);
  settings.setPlotPaperUnits(c.inches ? AcDbPlotSettings::kInches : AcDbPlotSettings::kMillimeters);
  EXPECT_NEAR(plotScale(settings), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, PlotScaleTest,
    ::testing::Values(ScaleCase{"FitIsNoScale", true, AcDbPlotSettings::kScaleToFit, 1, 1, true, 0},
                      ScaleCase{"StandardOneToOneInches", true, AcDbPlotSettings::k1_1, 1, 1, true, 1},
                      ScaleCase{"StandardOneToOneMillimetres", true, AcDbPlotSettings::k1_1, 1, 1, false, kMm},
                      ScaleCase{"StandardOneToTwoInches", true, AcDbPlotSettings::k1_2, 1, 1, true, 0.5},
                      ScaleCase{"StandardFourToOneMillimetres", true, AcDbPlotSettings::k4_1, 1, 1, false, 4 * kMm},
                      ScaleCase{"CustomOneToOneInches", false, AcDbPlotSettings::kScaleToFit, 1, 1, true, 1},
                      ScaleCase{"CustomTenToOneHundredMm", false, AcDbPlotSettings::k1_1, 10, 100, false, 0.1 * kMm}),
    [](const auto& info) { return info.param.name; });

// ---- model-tab regions ----

struct ModelCase {
  std::string name;
  ViewRect area;        // the plotted area
  double scale;         // plotScale of the settings; 0 fits
  PlotPaper paper;      // the paper a fitted plot uses
  bool made;            // a region results
  double expected;      // its pixels per unit
};

class ModelRegionTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelRegionTest, PixelsPerUnit) {
  const ModelCase& c = GetParam();
  const double fitted =
      c.scale > 0 ? 0 : fittedPixelsPerUnit(c.paper, c.area.maxX - c.area.minX, c.area.maxY - c.area.minY);
  PlotRegion region;
  ASSERT_EQ(modelPlotRegion(c.area, c.scale, fitted, region), c.made);
  if (!c.made) return;
  EXPECT_NEAR(region.pixelsPerUnit, c.expected, 1e-6 * c.expected);
  EXPECT_EQ(region.minX, c.area.minX);
  EXPECT_EQ(region.maxY, c.area.maxY);
}

const PlotPaper kA4Portrait{210, 297, 0, 0, 0, 0, false};

INSTANTIATE_TEST_SUITE_P(
    Areas, ModelRegionTest,
    ::testing::Values(
        ModelCase{"WindowOneToOneInches", {0, 0, 10, 10}, 1, {}, true, 1200},
        ModelCase{"WindowOneToOneMillimetres", {0, 0, 10, 10}, kMm, {}, true, 1200 * kMm},
        // min((297/25.4)/50, (210/25.4)/100) x 1200 = 99.2, raised to 57600 / 100.
        ModelCase{"FittedRaisedToTheMinimum", {0, 0, 100, 50}, 0, kA4Portrait, true, 576},
        // A 2 m square sheet fits 100 units at 944.9 pixels each, above 576.
        ModelCase{"FittedOnLargePaper", {0, 0, 100, 100}, 0, {2000, 2000, 0, 0, 0, 0, false}, true,
                  2000 * kMm / 100 * 1200},
        // Margins and a quarter turn: printable 2970 x 3950 mm becomes 3950 wide, 2970 high.
        ModelCase{"FittedTurnedWithMargins", {0, 0, 10, 100}, 0, {3000, 4000, 10, 20, 20, 30, true}, true,
                  std::min((2970 * kMm) / 100, (3950 * kMm) / 10) * 1200},
        ModelCase{"UnreadablePaperStillGetsTheMinimum", {0, 0, 400, 100}, 0, {}, true, 144},
        ModelCase{"AreaWithoutWidth", {5, 0, 5, 10}, 1, {}, false, 0}),
    [](const auto& info) { return info.param.name; });

// ---- floating viewports ----

TEST(ViewportRegionTest, PaperHeightOverViewHeightAtTheLayoutScale) {
  // 100 mm of paper showing 1000 model units at 1:1 in millimetres.
  FloatingViewport viewport{2, 150, 100, 200, 100, 1000, 500, 400, 0};
  PlotRegion region;
  ASSERT_TRUE(viewportPlotRegion(viewport, kMm, region));
  EXPECT_NEAR(region.pixelsPerUnit, 100.0 / 1000 * kMm * 1200, 1e-9);
  EXPECT_DOUBLE_EQ(region.minX, 500 - 1000);  // model width 2000
  EXPECT_DOUBLE_EQ(region.maxX, 500 + 1000);
  EXPECT_DOUBLE_EQ(region.minY, 400 - 500);
  EXPECT_DOUBLE_EQ(region.maxY, 400 + 500);
}

TEST(ViewportRegionTest, TwistedViewCoveredByASquare) {
  FloatingViewport viewport{3, 0, 0, 300, 400, 40, 10, 20, 0.3};
  PlotRegion region;
  ASSERT_TRUE(viewportPlotRegion(viewport, 1, region));
  const double half = std::hypot(30.0, 40.0) / 2;
  EXPECT_DOUBLE_EQ(region.maxX - region.minX, 2 * half);
  EXPECT_DOUBLE_EQ(region.maxY - region.minY, 2 * half);
  EXPECT_DOUBLE_EQ(region.minX, 10 - half);
}

TEST(ViewportRegionTest, PaperSpaceViewportAndEmptyViewsGiveNone) {
  PlotRegion region;
  EXPECT_FALSE(viewportPlotRegion({1, 0, 0, 100, 100, 100, 0, 0, 0}, 1, region));
  EXPECT_FALSE(viewportPlotRegion({2, 0, 0, 100, 100, 0, 0, 0, 0}, 1, region));
  EXPECT_FALSE(viewportPlotRegion({2, 0, 0, 0, 100, 100, 0, 0, 0}, 1, region));
  EXPECT_FALSE(viewportPlotRegion({2, 0, 0, 100, 0, 100, 0, 0, 0}, 1, region));
}

// ---- requests and the budget ----

// A 40000 x 20000 image on (0,0)-(400,200): 100 source pixels per unit.
PlotImagePlacement wideImage() {
  return {AcGePoint3d(0, 0, 0), AcGeVector3d(400, 0, 0), AcGeVector3d(0, 200, 0), 40000, 20000};
}

TEST(PlotRequestTest, RegionGivesItsPixelsAtItsMagnification) {
  const auto requests = planPlotRequests(wideImage(), {{100, 50, 200, 150, 25}}, true, {0, 0, 10, 10});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rect.x, 10000);
  EXPECT_EQ(requests[0].rect.y, 5000);  // rows from the top: 200 - 150 units
  EXPECT_EQ(requests[0].rect.width, 10000);
  EXPECT_EQ(requests[0].rect.height, 10000);
  EXPECT_DOUBLE_EQ(requests[0].magnification, 0.25);
}

TEST(PlotRequestTest, NeverAboveFullResolution) {
  const auto requests = planPlotRequests(wideImage(), {{0, 0, 1, 1, 1200}}, false, {});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_DOUBLE_EQ(requests[0].magnification, 1);
}

TEST(PlotRequestTest, TurnedImageProjectsAlongItsOwnAxes) {
  // The image turned a quarter: its width runs up the drawing's y axis.
  PlotImagePlacement turned{AcGePoint3d(0, 0, 0), AcGeVector3d(0, 100, 0), AcGeVector3d(-50, 0, 0), 1000, 500};
  const auto requests = planPlotRequests(turned, {{-50, 0, 0, 50, 5}}, false, {});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rect.x, 0);
  EXPECT_EQ(requests[0].rect.y, 0);
  EXPECT_EQ(requests[0].rect.width, 500);
  EXPECT_EQ(requests[0].rect.height, 500);
  EXPECT_DOUBLE_EQ(requests[0].magnification, 0.5);
}

TEST(PlotRequestTest, PageWithoutRegionsTakesTheLastViewAtMost8192Across) {
  const auto requests = planPlotRequests(wideImage(), {}, true, {100, 200, 16384, 4096});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rect.x, 100);
  EXPECT_EQ(requests[0].rect.width, 16384);
  EXPECT_DOUBLE_EQ(requests[0].magnification, 0.5);
  EXPECT_TRUE(planPlotRequests(wideImage(), {}, false, {100, 200, 16384, 4096}).empty());
}

TEST(PlotRequestTest, RegionsThatAllMissTheImageAskNothing) {
  // Not even the last view: nothing of it could appear on the page.
  const auto requests = planPlotRequests(wideImage(), {{500, 0, 600, 100, 10}, {-90, -90, -1, -1, 10}}, true,
                                         {0, 0, 4000, 2000});
  EXPECT_TRUE(requests.empty());
}

TEST(PlotRequestTest, OverTheBudgetEveryRequestScalesByOneFactor) {
  // Two regions of the whole image at full resolution: 2 x 8e8 = 1.6e9, just
  // within; a third region of half the image pushes it over.
  const std::vector<PlotRegion> within{{0, 0, 400, 200, 100}, {0, 0, 400, 200, 100}};
  const auto kept = planPlotRequests(wideImage(), within, false, {});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_DOUBLE_EQ(kept[0].magnification, 1);
  std::vector<PlotRegion> over = within;
  over.push_back({0, 0, 200, 200, 200});
  const auto scaled = planPlotRequests(wideImage(), over, false, {});
  ASSERT_EQ(scaled.size(), 3u);
  const double k = std::sqrt(1.6e9 / 2.0e9);
  for (const PlotRequest& request : scaled) EXPECT_NEAR(request.magnification, k, 1e-12);
  EXPECT_NEAR(plotOutputPixels(scaled), 1.6e9, 1);
}

TEST(PlotRequestTest, ImageWithoutSizeAsksNothing) {
  PlotImagePlacement flat = wideImage();
  flat.v = AcGeVector3d(0, 0, 0);
  EXPECT_TRUE(planPlotRequests(flat, {{0, 0, 10, 10, 1}}, true, {0, 0, 10, 10}).empty());
}

}  // namespace
