// End to end: an OrvelleTileDrawable inside veltrane-host, on the screen in
// model space and in a layout's floating viewports (checked pixel by pixel
// against pictures built here), and never on plot pages.
#include "expected_picture.h"
#include "host_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Colour;
using testsupport::ExpectedPicture;
using testsupport::mix;

constexpr Colour kBackground{33, 40, 48};
constexpr Colour kPaperOutside{128, 128, 128};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kOverview{0, 0, 255};  // the plug-in's overview
constexpr Colour kDetail{255, 0, 0};    // its detail

// Runs veltrane-host with the drawable's application. Thread-safety: one test thread.
class DrawableOnScreen : public ::testing::Test {
 protected:
  std::string run(const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return testsupport::runHost(dir, "--virtual-clock --screen 200x100 --plugin " + std::string(VELTRANE_DRAWABLE_PLUGIN), script);
  }
  static bool has(const std::string& output, const std::string& text) {
    return output.find(text) != std::string::npos;
  }

  testsupport::TempDir dir;  // the run's files
};

// ZOOM C 20,10 40 on 200 x 100 pixels: 2.5 pixels a unit, drawing (20,10)
// at pixel (100,50). The overview (0,0)-(40,20) covers columns 50..149,
// rows 25..74; the detail (8,4)-(24,12) columns 70..109, rows 45..64.
TEST_F(DrawableOnScreen, ModelSpaceShowsTheDetailOverTheOverviewAndAFadedDetailAlone) {
  std::string shown = dir.file("shown.png"), faded = dir.file("faded.png"), erased = dir.file("erased.png");
  std::string output = run({"NEW", "ZOOM C 20,10 40", "TILESHOW", "SCREENSHOT " + shown, "TILEFADE",
                            "SCREENSHOT " + faded, "TILEERASE", "SCREENSHOT " + erased});
  EXPECT_TRUE(has(output, "[tiles] shown in 0 listed viewport(s)")) << output;

  ExpectedPicture both(200, 100, kBackground);
  both.rect(50, 25, 150, 75, kOverview);
  both.rect(70, 45, 110, 65, kDetail);
  testsupport::expectPicture(shown, both);

  ExpectedPicture fade(200, 100, kBackground);
  fade.rect(70, 45, 110, 65, mix(kDetail, kBackground, 128.0 / 255));
  testsupport::expectPicture(faded, fade);

  ExpectedPicture nothing(200, 100, kBackground);
  testsupport::expectPicture(erased, nothing);
}

// Layout1 at 0.5 pixels a millimetre around (150,100): the sheet covers
// columns 25..173. Floating viewports over paper (50,20)-(130,80) and
// (170,20)-(250,80) land on columns 50..89 and 110..149, rows 60..89; each
// shows 30 model units around (20,10) at 1 pixel a unit, (20,10) at pixel
// (70,75) and (130,75). The overview covers rows 65..84, the detail rows
// 73..80 from 8 columns right of the viewport's left edge.
TEST_F(DrawableOnScreen, PaperSpaceShowsItInEveryFloatingViewportAndNotOnTheSheet) {
  std::string shot = dir.file("layout.png"), inside = dir.file("inside.png");
  std::string output =
      run({"NEW", "LAYOUT Layout1", "ZOOM C 150,100 200", "MVIEW 50,20 130,80", "MVIEW 170,20 250,80", "MSPACE",
           "ZOOM C 20,10 30", "SETVAR CVPORT 3", "ZOOM C 20,10 30", "PSPACE", "TILESHOW", "SCREENSHOT " + shot,
           "MSPACE", "TILESHOW", "SCREENSHOT " + inside});
  EXPECT_TRUE(has(output, "[tiles] shown in 2 listed viewport(s)")) << output;
  EXPECT_TRUE(has(output, "[tiles] shown in 0 listed viewport(s)")) << "inside a floating viewport\n" << output;

  ExpectedPicture expected(200, 100, kPaperOutside);
  expected.rect(25, 0, 174, 100, kWhite);
  for (int left : {50, 110}) {
    expected.ring(left, 60, left + 40, 90, kBlack);
    expected.rect(left, 65, left + 40, 85, kOverview);
    expected.rect(left + 8, 73, left + 24, 81, kDetail);
  }
  testsupport::expectPicture(shot, expected);
  testsupport::expectPicture(inside, expected);
}

TEST_F(DrawableOnScreen, NeverOnPlotPages) {
  std::string model = dir.file("model.png"), sheet = dir.file("sheet.png");
  std::string output = run({"NEW", "ZOOM C 20,10 40", "TILESHOW",
                            "PLOT " + model + " WINDOW 0,0 40,40 SCALE 1:1 UNITS IN PAPER 1016,1016 MM DPI 5",
                            "LAYOUT Layout1", "MVIEW 50,20 130,80", "MSPACE", "ZOOM C 20,10 30", "PSPACE", "TILESHOW",
                            "PLOT " + sheet + " SCALE 1:5 PAPER 59.4,42 DPI 127"});
  EXPECT_TRUE(has(output, "[tiles] shown in 1 listed viewport(s)")) << output;
  ExpectedPicture blankModel(200, 200, kWhite);
  testsupport::expectPicture(model, blankModel);
  ExpectedPicture blankSheet(297, 210, kWhite);
  testsupport::expectPicture(sheet, blankSheet);
}

}  // namespace
