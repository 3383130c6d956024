// End to end: veltrane-host draws the screen and plots pages, checked pixel
// by pixel against pictures built here from the scene's geometry.
#include "../support/png_writer.h"
#include "atil/host_image_loader.h"
#include "expected_picture.h"
#include "host_run.h"
#include "temp_dir.h"
#include "test_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Colour;
using testsupport::expectPicture;
using testsupport::mix;
using Expected = testsupport::ExpectedPicture;

constexpr Colour kBackground{33, 40, 48};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kImage{0x30, 0x80, 0xC0};  // the test image's one colour
constexpr Colour kYellow{255, 255, 0};      // the transient's lower pixel, opaque
constexpr Colour kMagenta{255, 0, 255};     // its upper pixel, alpha 128

// Runs veltrane-host with the test application on scripts. Thread-safety: one test thread.
class ScreenAndPlot : public ::testing::Test {
 protected:
  // Runs the host on the script lines; returns its standard output.
  std::string run(const std::vector<std::string>& lines, const char* screen = "200x100") {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return testsupport::runHost(dir, std::string("--virtual-clock --screen ") + screen + " --plugin " + VELTRANE_TEST_PLUGIN, script);
  }
  // The lines of the output that start with `prefix`, in order.
  static std::vector<std::string> linesStarting(const std::string& output, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
  void SetUp() override { test_png::write(image, 40, 20, 0x3080C0FFu); }

  testsupport::TempDir dir;                  // the run's files
  std::string image = dir.file("image.png");  // 40 x 20 pixels of kImage
};

// The image covers drawing (0,0)-(40,20); ZOOM C 20,10 40 on 200 x 100
// pixels shows 2.5 pixels a unit, so it lands on columns 50..149, rows
// 25..74. The transient covers drawing (4,4)-(12,8): columns 60..79, rows
// 55..64, its two pixel rows sampled at rows 0.1 .. 1.9 of the picture.
TEST_F(ScreenAndPlot, ScreenshotShowsImagesFramesFadeAndTransients) {
  std::string shot1 = dir.file("shot1.png"), shot2 = dir.file("shot2.png");
  std::string output = run({"NEW", "-IMAGEATTACH " + image + " 0,0 1", "ZOOM C 20,10 40", "TRANSIENTON",
                            "SCREENSHOT " + shot1, "TRANSIENTOFF", "IMAGEFRAME 0", "IMAGEADJUST 50 50 50",
                            "SCREENSHOT " + shot2});

  Expected first(200, 100, kBackground);
  first.rect(50, 25, 150, 75, kImage);
  first.ring(50, 25, 150, 75, kWhite);  // frames above the image by default
  for (int row = 55; row < 65; ++row) {
    double sy = (row - 55 + 0.5) / 5.0;                      // in the picture, from its top
    double f = std::clamp(sy - 0.5, 0.0, 1.0);               // towards the lower pixel
    double alpha = (128 * (1 - f) + 255 * f) / 255;          // alpha is sampled too
    Colour colour{255, 255 * f, 255 * (1 - f)};              // magenta to yellow
    for (int x = 60; x < 80; ++x) first.at(x, row) = mix(colour, kImage, alpha);
  }
  expectPicture(shot1, first);

  Expected second(200, 100, kBackground);
  second.rect(50, 25, 150, 75, mix(kImage, kBackground, 0.5));  // fade 50, no frame
  expectPicture(shot2, second);
  EXPECT_EQ(linesStarting(output, "Screenshot").size(), 2u) << output;
}

// Layout1 seen at 0.5 pixels a millimetre centred on (150, 100): the sheet
// covers columns 25..173. The floating viewport over (50,20)-(130,80)
// lands on columns 50..89, rows 60..89, and shows the model extents fitted
// at 1 pixel a unit: the image on columns 50..89, rows 65..84, and the
// transient (added for every model viewport) on columns 54..61, rows 77..80.
TEST_F(ScreenAndPlot, LayoutScreenshotShowsTheSheetViewportsAndTheirTransients) {
  std::string shot = dir.file("layout.png");
  std::string output = run({"NEW", "-IMAGEATTACH " + image + " 0,0 1", "LAYOUT Layout1", "ZOOM C 150,100 200",
                            "MVIEW 50,20 130,80", "TRANSIENTON", "SCREENSHOT " + shot});
  Expected expected(200, 100, {128, 128, 128});
  expected.rect(25, 0, 174, 100, kWhite);
  expected.rect(50, 65, 90, 85, kImage);
  expected.ring(50, 65, 90, 85, kBlack);  // the image's frame
  expected.ring(50, 60, 90, 90, kBlack);  // the viewport's border
  for (int row = 77; row < 81; ++row) {
    double f = std::clamp((row - 77 + 0.5) / 2.0 - 0.5, 0.0, 1.0);
    double alpha = (128 * (1 - f) + 255 * f) / 255;
    Colour colour{255, 255 * f, 255 * (1 - f)};
    for (int x = 54; x < 62; ++x) expected.at(x, row) = mix(colour, kImage, alpha);
  }
  expectPicture(shot, expected);
}

// A 3 x 2 image of the plug-in's test format, 10 units a pixel, fitted to
// 200 x 100 pixels: each image pixel covers 50 x 50 screen pixels from
// column 25. Its alpha is not used: the image's transparency is off.
TEST_F(ScreenAndPlot, ImageAttachReadsFilesThroughThePluginsCodec) {
  std::string picture = dir.file("picture.tst"), shot = dir.file("shot.png");
  ASSERT_TRUE(atiltest::writeTestImage(picture, 3, 2, 32));
  std::string output = run({"NEW", "-IMAGEATTACH " + picture + " 0,0 10", "IMAGEFRAME 0", "ZOOM E",
                            "SCREENSHOT " + shot});
  ASSERT_NE(output.find("Image picture attached: 3 x 2 pixels at (0, 0)."), std::string::npos) << output;
  Expected expected(200, 100, kBackground);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      Colour c{};
      for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] = atiltest::testPixel(i, j, k, 32);
      expected.rect(25 + 50 * i, 50 * j, 75 + 50 * i, 50 + 50 * j, c);
    }
  // Only the middle of each image pixel is its own colour; bilinear
  // sampling blends the bands between the pixel centres.
  atil_host::HostImage image;
  ASSERT_EQ(atil_host::loadHostImage({std::wstring(shot.begin(), shot.end())}, image), atil_host::LoadStatus::kOk);
  for (int y : {0, 10, 20, 40, 49, 50, 60, 80, 99})
    for (int x : {0, 24, 25, 30, 49, 50, 75, 100, 149, 150, 174, 175, 199}) {
      bool bandX = x >= 50 && x < 150, bandY = y >= 25 && y < 75;
      if (bandX || bandY) continue;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(image.row(y)[x * 4 + k], expected.at(x, y)[static_cast<std::size_t>(k)], 1.0)
            << x << ", " << y << " channel " << k;
    }
}

// WINDOW 0,0 40,40 at 1:1 inch on 40-inch paper at 5 dpi: a 200 x 200 page
// at 5 pixels a unit, the window's centre (20, 20) at the page's centre.
// The image lands on rows 100..199; the plug-in's temporary copy, attached
// for the page, covers drawing (0,30)-(10,35): columns 0..49, rows 25..49.
TEST_F(ScreenAndPlot, PlotPageHasImagesAndPlottedFramesButNoTransients) {
  std::string page1 = dir.file("page1.png"), page2 = dir.file("page2.png");
  const std::string plotArgs = " WINDOW 0,0 40,40 SCALE 1:1 UNITS IN PAPER 1016,1016 MM DPI 5";
  std::string output = run({"NEW", "-IMAGEATTACH " + image + " 0,0 1", "TRANSIENTON", "PLOTSTAMP",
                            "PLOT " + page1 + plotArgs, "IMAGEFRAME 3", "-PLOT " + page2 + plotArgs,
                            "GETVAR EXTMAX"});

  Expected framed(200, 200, kWhite);
  framed.rect(0, 100, 200, 200, kImage);
  framed.ring(0, 100, 200, 200, kBlack);
  framed.rect(0, 25, 50, 50, kImage);
  framed.ring(0, 25, 50, 50, kBlack);
  expectPicture(page1, framed);

  Expected unframed(200, 200, kWhite);  // frames shown but not plotted
  unframed.rect(0, 100, 200, 200, kImage);
  unframed.rect(0, 25, 50, 50, kImage);
  expectPicture(page2, unframed);

  const std::vector<std::string> order = {
      "[plugin] will start PLOT",
      "[plugin] beginPlot 0",
      "[plugin] beginDocument Drawing1.dwg",
      "[plugin] beginPage 1 entities, last 1, type 4, fit 0, scale 1:1, units 0",
      "[plugin] endPage 0",
      "[plugin] endDocument 0",
      "[plugin] endPlot 0",
      "[plugin] ended PLOT",
  };
  std::vector<std::string> heard;
  bool inside = false;
  for (const std::string& line : linesStarting(output, "[plugin]")) {
    inside = inside || line == order.front();
    if (inside) heard.push_back(line);
    if (line == order.back()) break;
  }
  EXPECT_EQ(heard, order) << output;
  EXPECT_NE(output.find("EXTMAX = 40,20,0"), std::string::npos) << "the temporary image went with its page\n" << output;
}

// Layout1 on 59.4 x 42 mm paper at 127 dpi and 1:5 is 297 x 210 pixels at
// one pixel a millimetre: the sheet fills the page. The floating viewport
// over (50,20)-(130,80) shows the model at 2 pixels a unit, so the image lies
// on columns 50..129, rows 140..179; no border, no transient.
TEST_F(ScreenAndPlot, PaperLayoutPlotsItsViewportsModelSpace) {
  std::string page = dir.file("sheet.png");
  std::string output = run({"NEW", "-IMAGEATTACH " + image + " 0,0 1", "LAYOUT Layout1", "MVIEW 50,20 130,80",
                            "TRANSIENTON", "PLOT " + page + " SCALE 1:5 PAPER 59.4,42 DPI 127"});
  Expected expected(297, 210, kWhite);
  expected.rect(50, 140, 130, 180, kImage);
  expected.ring(50, 140, 130, 180, kBlack);
  expectPicture(page, expected);
  EXPECT_NE(output.find("[plugin] beginPage 2 entities, last 1, type 5, fit 0, scale 1:5, units 1"), std::string::npos)
      << output;
}

// A plot goes on after its command when BACKGROUNDPLOT has bit 1, a publish
// when it has bit 2; their command-line forms never do.
TEST_F(ScreenAndPlot, BackgroundPlotDecidesWhetherTheJobOutlivesItsCommand) {
  struct Case {
    const char* command;     // the plot-type command
    int backgroundPlot;      // BACKGROUNDPLOT before it
    bool background;         // the job runs after the command ended
  };
  const Case cases[] = {{"PUBLISH", 2, true}, {"PUBLISH", 3, true}, {"PUBLISH", 1, false}, {"-PUBLISH", 3, false},
                        {"PLOT", 1, true},     {"PLOT", 3, true},     {"PLOT", 2, false},    {"-PLOT", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " with BACKGROUNDPLOT " + std::to_string(c.backgroundPlot));
    std::string page = dir.file("page.png");
    std::remove(page.c_str());
    std::string output = run({"NEW", "-IMAGEATTACH " + image + " 0,0 1",
                              "SETVAR BACKGROUNDPLOT " + std::to_string(c.backgroundPlot),
                              std::string(c.command) + " " + page + " EXTENTS DPI 10", "WAIT 50"});
    std::size_t ended = output.find(std::string("[plugin] ended ") + c.command);
    std::size_t begun = output.find("[plugin] beginPlot");
    std::size_t finished = output.find("[plugin] endPlot 0");
    ASSERT_NE(ended, std::string::npos) << output;
    ASSERT_NE(begun, std::string::npos) << output;
    ASSERT_NE(finished, std::string::npos) << output;
    EXPECT_EQ(begun > ended, c.background) << output;
    EXPECT_EQ(finished > ended, c.background) << output;
    EXPECT_NE(output.find(c.background ? "[plugin] beginPlot 3" : "[plugin] beginPlot 0"), std::string::npos);
    const bool publish = std::string(c.command).find("PUBLISH") != std::string::npos;
    const std::string announced = std::string(c.command) +
                                  (publish ? ": publishing goes on in the background." : ": plotting goes on in the background.");
    EXPECT_EQ(output.find(announced) != std::string::npos, c.background) << output;
    atil_host::HostImage written;
    EXPECT_EQ(atil_host::loadHostImage({std::wstring(page.begin(), page.end())}, written), atil_host::LoadStatus::kOk);
  }
}

// REFUSELOCKS refuses document locks from a chosen notification of the
// next plot job on. The stamp the test application adds at beginPage (at
// (0,30), page columns 0..49, rows 25..49) and removes at endPage shows
// which lock was refused: on the page or not, in the extents after or not.
TEST_F(ScreenAndPlot, RefusedLocksStartAtTheChosenNotification) {
  struct Case {
    const char* directive;  // the line before the plot
    bool stamped;           // the page shows the stamp
    bool stampLeft;         // the stamp is still in the drawing after the plot
  };
  const Case cases[] = {{"REFUSELOCKS 0", true, false},
                        {"REFUSELOCKS 1", false, false},
                        {"REFUSELOCKS 1 AT beginPage", false, false},
                        {"REFUSELOCKS 1 AT endpage", true, true},
                        {"REFUSELOCKS 1 AT endPlot", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    const std::string page = dir.file("page.png");
    std::remove(page.c_str());
    const std::string output =
        run({"NEW", "-IMAGEATTACH " + image + " 0,0 1", "PLOTSTAMP", c.directive,
             "PLOT " + page + " WINDOW 0,0 40,40 SCALE 1:1 UNITS IN PAPER 1016,1016 MM DPI 5", "GETVAR EXTMAX"});
    EXPECT_EQ(output.find("REFUSELOCKS: expected"), std::string::npos) << output;
    atil_host::HostImage written;
    ASSERT_EQ(atil_host::loadHostImage({std::wstring(page.begin(), page.end())}, written), atil_host::LoadStatus::kOk);
    const std::uint8_t* stampPixel = &written.pixels[37 * written.rowBytes() + 25 * written.bytesPerPixel()];
    EXPECT_EQ(stampPixel[0] == kImage[0] && stampPixel[1] == kImage[1] && stampPixel[2] == kImage[2], c.stamped);
    EXPECT_NE(output.find(c.stampLeft ? "EXTMAX = 40,35,0" : "EXTMAX = 40,20,0"), std::string::npos) << output;
  }
  const std::string output = run({"REFUSELOCKS", "REFUSELOCKS 1 AT nowhere", "REFUSELOCKS -1", "REFUSELOCKS 1 endPage"});
  std::size_t refused = 0;
  for (std::size_t at = output.find("REFUSELOCKS: expected"); at != std::string::npos;
       at = output.find("REFUSELOCKS: expected", at + 1))
    ++refused;
  EXPECT_EQ(refused, 4u) << output;
}

// PAGEIMAGES lists, per page, each image whose pixels it drew: the attached
// image (40 x 20 pixels over 40 x 20 units) and the stamp added for the page
// (the same pixels over 10 x 5 units); nothing once it is off.
TEST_F(ScreenAndPlot, PageImagesListsWhatEachPageDrew) {
  const std::string plotArgs = " WINDOW 0,0 40,40 SCALE 1:1 UNITS IN PAPER 1016,1016 MM DPI 5";
  const std::string output = run({"NEW", "-IMAGEATTACH " + image + " 0,0 1", "PLOTSTAMP", "PAGEIMAGES ON",
                                  "PLOT " + dir.file("on.png") + plotArgs, "PAGEIMAGES off",
                                  "PLOT " + dir.file("off.png") + plotArgs, "PAGEIMAGES maybe"});
  const std::string leaf = image.substr(image.find_last_of('/') + 1);
  const std::vector<std::string> expected = {"PLOT: page image " + leaf + ", 40 x 20 pixels over 40 x 20 units.",
                                             "PLOT: page image " + leaf + ", 40 x 20 pixels over 10 x 5 units.",
                                             "PLOT: page written to " + dir.file("on.png") + " (200 x 200 pixels).",
                                             "PLOT: page written to " + dir.file("off.png") + " (200 x 200 pixels).",
                                             "PAGEIMAGES: expected ON or OFF."};
  std::vector<std::string> heard;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("PLOT: page", 0) == 0 || line.rfind("PAGEIMAGES:", 0) == 0) heard.push_back(line);
  EXPECT_EQ(heard, expected) << output;
}

}  // namespace
