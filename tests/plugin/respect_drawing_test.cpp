// Deep zoom and plots respect the user's drawing, end to end in veltrane-host
// on an image the host keeps at half its resolution: zooming leaves nothing
// to undo, an image the host does not show (layer off or frozen, invisible,
// display switched off) is neither decoded nor drawn, an image the user
// switched off stays off, plot tiles keep the draw order, and U after the
// plug-in's commands gives back the drawing as it was.
#include "../support/png_writer.h"
#include "atil/host_image_loader.h"
#include "host_run.h"
#include "screen_reference.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::differing;
using testsupport::matching;

constexpr int kW = 24576, kH = 12288;  // past the host's budget: its copy is 12288 x 6144
constexpr int kX = 8000, kY = 6000;    // the window zoomed to: 400 x 225 units, 2 screen pixels a unit

// One .sid file for every test of the suite: writing it is the slow part.
class RespectDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared = std::make_unique<testsupport::TempDir>();
    testsupport::runSidtool("create --pattern noise --size " + std::to_string(kW) + "x" + std::to_string(kH) +
                            " --bands 3 " + shared->file("image.sid"));
  }
  static void TearDownTestSuite() { shared.reset(); }
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the host's 302-megabyte copies of the image are for the plain build";
#endif
    sid = shared->file("image.sid");
  }

  // The host with the plug-in, an image layer "img" holding the imported
  // image at (0,0), one unit a pixel, and "other" current; then `commands`.
  std::string host(const std::string& commands) {
    return testsupport::runHost(dir, "--virtual-clock --screen 800x450",
                                std::string("NEW\nARX LOAD ") + VELTRANE_PLUGIN_PATH +
                                    "\nLAYER NEW img 255,255,255\nLAYER SET img\nDIALOG " + sid +
                                    "\nMRSIDIMPORT\nLAYER NEW other 0,0,255\nLAYER SET other\n" + commands);
  }
  static std::string window() {
    return "ZOOM W " + std::to_string(kX) + "," + std::to_string(kY) + " " + std::to_string(kX + 400) + "," +
           std::to_string(kY + 225) + "\n";
  }
  std::string shot(const char* name) const { return "SCREENSHOT " + dir.file(name) + "\n"; }
  atil_host::HostImage picture(const std::string& name) { return testsupport::loadPng(dir.file(name)); }

  // The file's own pixels of the window as the screen shows them, R, G, B.
  std::vector<std::uint8_t> sharpWindow() { return testsupport::sidReference(dir, sid, kX, kH - kY - 225, 400, 225, 2); }
  // The values printed for `name` by GETVAR, in order.
  static std::vector<std::string> printed(const std::string& output, const std::string& name) {
    std::vector<std::string> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(name + " = ", 0) == 0) values.push_back(line.substr(name.size() + 3));
    return values;
  }

  static std::unique_ptr<testsupport::TempDir> shared;  // holds the .sid file
  testsupport::TempDir dir;                             // this test's files
  std::string sid;                                      // the .sid file
};

std::unique_ptr<testsupport::TempDir> RespectDrawing::shared;

TEST_F(RespectDrawing, ZoomingRecordsNoUndoAndUUndoesTheUsersLastCommand) {
  const std::string drawing = dir.file("drawing.dwg");
  const std::string zooms = window() + "WAIT IDLE\nRTPAN 40,0 4 10\nWAIT IDLE\nRTZOOM 1.5 3 10\nWAIT IDLE\n" +
                            "RTZOOM 0.6667 3 10\n" + window() + "WAIT IDLE\n";
  const std::string out = host("SAVE " + drawing + "\nOPEN " + drawing + "\nGETVAR DBMOD\nGETVAR UNDOGROUPS\n" +
                               zooms + "GETVAR DBMOD\nGETVAR UNDOGROUPS\nLINE 0,0 100,100\nZOOM E\nWAIT IDLE\n" +
                               zooms + shot("sharp.png") + "GETVAR UNDOGROUPS\nU\nGETVAR UNDOGROUPS\n");
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  // Deep zoom was at work: the screen is the file's own pixels.
  EXPECT_GT(matching(picture("sharp.png"), sharpWindow()), 0.999);
  // Opened and zoomed: nothing to undo; the line is the one group, and U takes it.
  EXPECT_EQ(printed(out, "UNDOGROUPS"), (std::vector<std::string>{"0", "0", "1", "0"})) << out;
  EXPECT_NE(out.find("Undone: LINE."), std::string::npos) << out;
  // What the drawing-modified flag says after opening and after the zooms
  // (deep zoom's hiding of the host image changes the entity), for the record.
  const std::vector<std::string> dbmod = printed(out, "DBMOD");
  ASSERT_EQ(dbmod.size(), 2u) << out;
  std::printf("DBMOD after OPEN: %s; after zooms with deep zoom at work: %s\n", dbmod[0].c_str(),
              dbmod[1].c_str());
}

TEST_F(RespectDrawing, AnImageTheUserSwitchedOffStaysOffWhateverTheZoom) {
  const std::string out = host(window() + "WAIT IDLE\nIMAGESHOW LAST OFF\nWAIT IDLE\n" + shot("off.png") +
                               "ZOOM E\nWAIT IDLE\n" + window() + "WAIT IDLE\n" + shot("still_off.png") +
                               "U\nWAIT IDLE\n" + shot("undone.png") + "IMAGESHOW LAST OFF\nARX UNLOAD\n" +
                               shot("host.png"));
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_NE(out.find("Undone: IMAGESHOW."), std::string::npos) << out;
  const atil_host::HostImage host = picture("host.png");
  EXPECT_EQ(differing(picture("off.png"), host), 0u) << "switched off, deep zoom drew it";
  EXPECT_EQ(differing(picture("still_off.png"), host), 0u) << "deep zoom switched the image on again";
  // U gives the image back, in detail.
  EXPECT_GT(matching(picture("undone.png"), sharpWindow()), 0.999);
}

// The host refuses every change to an entity on a locked layer, deep zoom's
// switching of the image's display too: the detail is drawn over the host's
// copy instead, nothing is printed, nothing recorded or changed; unlocked,
// deep zoom works as before.
TEST_F(RespectDrawing, AnImageOnALockedLayerShowsItsDetailAndIsLeftAsItIs) {
  const std::string locked = dir.file("locked.dwg"), zoomed = dir.file("zoomed.dwg");
  const std::string zooms = window() + "WAIT IDLE\nRTPAN 40,0 4 10\nWAIT IDLE\n" + window() + "WAIT IDLE\n";
  const std::string out =
      host("LAYER LOCK img\nSAVE " + locked + "\nOPEN " + locked + "\n" + zooms + shot("locked.png") +
           "GETVAR UNDOGROUPS\nSAVE " + zoomed + "\nLAYER UNLOCK img\nZOOM E\nWAIT IDLE\n" + zooms +
           shot("unlocked.png") + "GETVAR UNDOGROUPS\nU\nGETVAR UNDOGROUPS\n");
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_EQ(out.find("rror"), std::string::npos) << "no error, at no refresh\n" << out;
  const std::vector<std::uint8_t> sharp = sharpWindow();
  EXPECT_GT(matching(picture("locked.png"), sharp), 0.999) << "the detail over the host's copy";
  // Nothing to undo after the zooms, and the drawing saved after them holds
  // the objects opened (its header keeps the view, which the zooms changed).
  auto objects = [](const std::string& file) {
    const std::string text = testsupport::fileText(file);
    const size_t first = text.find("\nobject ");
    return first == std::string::npos ? std::string() : text.substr(first);
  };
  EXPECT_EQ(objects(zoomed), objects(locked));
  EXPECT_FALSE(objects(locked).empty());
  // Unlocked: detail as before, the unlock the one step to undo.
  EXPECT_GT(matching(picture("unlocked.png"), sharp), 0.999);
  EXPECT_EQ(printed(out, "UNDOGROUPS"), (std::vector<std::string>{"0", "1", "0"})) << out;
  EXPECT_NE(out.find("Undone: LAYER."), std::string::npos) << out;
}

// A way the drawing hides the image and the way it shows it again.
struct HidingCase {
  const char* name;  // the test's name
  const char* hide;  // commands that hide it
  const char* show;  // commands that show it again
};

class HiddenWhereTheHostHidesIt : public RespectDrawing, public ::testing::WithParamInterface<HidingCase> {};

TEST_P(HiddenWhereTheHostHidesIt, NothingIsDrawnThenTheDetailComesBack) {
  const HidingCase& c = GetParam();
  const std::string out =
      host(window() + "WAIT IDLE\n" + shot("sharp.png") + c.hide + "\nWAIT IDLE\n" + shot("hidden.png") +
           window() + "WAIT IDLE\n" + shot("hidden_zoomed.png") + c.show + "\nWAIT IDLE\n" + shot("back.png") +
           c.hide + "\nARX UNLOAD\n" + shot("host.png"));
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  const std::vector<std::uint8_t> sharp = sharpWindow();
  EXPECT_GT(matching(picture("sharp.png"), sharp), 0.999);
  // Hidden: the screen is the host's own picture of the drawing without the plug-in.
  const atil_host::HostImage host = picture("host.png");
  EXPECT_EQ(differing(picture("hidden.png"), host), 0u);
  EXPECT_EQ(differing(picture("hidden_zoomed.png"), host), 0u);
  EXPECT_GT(matching(picture("back.png"), sharp), 0.999) << "the detail came not back";
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, HiddenWhereTheHostHidesIt,
    ::testing::Values(HidingCase{"LayerOff", "LAYER OFF img", "LAYER ON img"},
                      HidingCase{"LayerFrozen", "LAYER FREEZE img", "LAYER THAW img"},
                      HidingCase{"Invisible", "CHPROP LAST VISIBILITY INVISIBLE", "CHPROP LAST VISIBILITY VISIBLE"},
                      HidingCase{"DisplaySwitchedOff", "IMAGESHOW LAST OFF", "IMAGESHOW LAST ON"}),
    [](const ::testing::TestParamInfo<HidingCase>& info) { return std::string(info.param.name); });

TEST_F(RespectDrawing, WhatLiesAboveStaysAboveOnScreenAndPageAndUAfterThePlotGivesTheDrawingBack) {
  // A 100 x 50 picture attached over the image, so above it in draw order.
  const std::string png = dir.file("above.png");
  test_png::write(png, 100, 50, 0xC02040FFu);
  const std::string before = dir.file("before.dwg"), after = dir.file("after.dwg");
  const std::string plot = "-PLOT " + dir.file("page.png") + " WINDOW " + std::to_string(kX) + "," +
                           std::to_string(kY) + " " + std::to_string(kX + 400) + "," + std::to_string(kY + 225) +
                           "\n";
  const std::string out = host("-IMAGEATTACH " + png + " 8100,6050 1\nLINE 8000,6010 8400,6010\n" + window() +
                               "WAIT IDLE\n" + shot("screen.png") + "SAVE " + before + "\n" + plot + "U\nSAVE " + after + "\nWAIT IDLE\n" + "ARX UNLOAD\n" +
                               "-PLOT " + dir.file("host_page.png") + " WINDOW " + std::to_string(kX) + "," +
                               std::to_string(kY) + " " + std::to_string(kX + 400) + "," +
                               std::to_string(kY + 225) + "\n");
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_NE(out.find("Undone: -PLOT."), std::string::npos) << out;
  // On screen the picture and the line above the image show over its detail.
  const atil_host::HostImage screen = picture("screen.png");
  auto screenAt = [&](int col, int row) {
    const std::uint8_t* pixel = &screen.pixels[(static_cast<size_t>(row) * screen.width + col) * 4];
    return std::vector<int>{pixel[0], pixel[1], pixel[2]};
  };
  for (int col : {210, 300, 390})
    for (int row : {260, 300, 340}) EXPECT_EQ(screenAt(col, row), (std::vector<int>{0xC0, 0x20, 0x40})) << col << "," << row;
  // The line at y 6010 is screen row 430, give or take the rounding. The
  // host's own one-pixel lines leave a few columns out (33 of 800 here, the
  // same without the plug-in), hence the bound.
  int blue = 0;
  for (int col = 0; col < 800; ++col) {
    bool found = false;
    for (int row = 428; row <= 432; ++row) found = found || screenAt(col, row) == std::vector<int>{0, 0, 255};
    blue += found;
  }
  EXPECT_GE(blue, 760) << "the line above the image is hidden by the detail";
  std::vector<std::uint8_t> sharp = sharpWindow();
  for (int row = 250; row < 350; ++row)  // where the picture lies, the detail is not expected
    for (int col = 200; col < 400; ++col)
      for (int k = 0; k < 3; ++k) sharp[(static_cast<size_t>(row) * 800 + col) * 3 + k] = screenAt(col, row)[k];
  EXPECT_GT(matching(screen, sharp), 0.99) << "elsewhere the screen is the file's own pixels";
  // The page fits the window: 400 x 225 units centred on 1169 x 827 pixels.
  const atil_host::HostImage page = picture("page.png"), hostPage = picture("host_page.png");
  ASSERT_EQ(page.width, hostPage.width);
  const double scale = std::min(page.width / 400.0, page.height / 225.0);
  auto at = [&](const atil_host::HostImage& p, double x, double y) {
    const int col = static_cast<int>(p.width / 2.0 + (x - (kX + 200)) * scale);
    const int row = static_cast<int>(p.height / 2.0 - (y - (kY + 112.5)) * scale);
    const std::uint8_t* pixel = &p.pixels[(static_cast<size_t>(row) * p.width + col) * 4];
    return std::vector<int>{pixel[0], pixel[1], pixel[2]};
  };
  // The picture above prints above the tiles, as the host alone prints it.
  for (double x : {8110.0, 8150.0, 8190.0})
    for (double y : {6060.0, 6075.0, 6090.0}) {
      EXPECT_EQ(at(page, x, y), (std::vector<int>{0xC0, 0x20, 0x40})) << x << "," << y;
      EXPECT_EQ(at(hostPage, x, y), (std::vector<int>{0xC0, 0x20, 0x40})) << x << "," << y;
    }
  // Elsewhere the tiles print the file's pixels, which the host's copy does not.
  size_t differs = 0;
  for (double x = kX + 5; x < kX + 95; x += 3) differs += at(page, x, kY + 150) != at(hostPage, x, kY + 150);
  EXPECT_GT(differs, 20u) << "no plot tiles were made";
  // U after the plot gives back the drawing as it was saved before it.
  EXPECT_EQ(testsupport::fileText(after), testsupport::fileText(before)) << out;
  EXPECT_FALSE(testsupport::fileText(before).empty());
}

// A clip boundary and what lies inside it on screen (screen column, row).
struct ClipCase {
  const char* name;                          // the test's name
  const char* clip;                          // the IMAGECLIP arguments, in drawing units
  bool (*inside)(double col, double row);    // inside the boundary, on screen
  double (*edge)(double col, double row);    // screen pixels to the boundary
};

class ClippedStaysClipped : public RespectDrawing, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClippedStaysClipped, DetailOnlyInsideTheBoundaryThenEverywhereWithClippingOff) {
  const ClipCase& c = GetParam();
  const std::string out = host(window() + "WAIT IDLE\nIMAGECLIP LAST " + c.clip + "\nWAIT IDLE\n" +
                               shot("clipped.png") + "IMAGECLIP LAST OFF\nWAIT IDLE\n" + shot("off.png") +
                               "IMAGECLIP LAST ON\nARX UNLOAD\n" + shot("host.png"));
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  const std::vector<std::uint8_t> sharp = sharpWindow();
  const atil_host::HostImage clipped = picture("clipped.png"), host = picture("host.png");
  size_t wrongInside = 0, wrongOutside = 0, inside = 0;
  for (int row = 0; row < 450; ++row)
    for (int col = 0; col < 800; ++col) {
      if (c.edge(col + 0.5, row + 0.5) < 3) continue;  // the boundary's own pixels may round either way
      const size_t i = static_cast<size_t>(row) * 800 + col;
      if (c.inside(col + 0.5, row + 0.5)) {
        ++inside;
        for (int k = 0; k < 3; ++k) wrongInside += std::abs(clipped.pixels[i * 4 + k] - sharp[i * 3 + k]) > 2;
      } else {
        wrongOutside += std::memcmp(&clipped.pixels[i * 4], &host.pixels[i * 4], 3) != 0;
      }
    }
  EXPECT_GT(inside, 1000u);
  EXPECT_LT(wrongInside, inside / 500) << "inside the boundary the detail";
  EXPECT_EQ(wrongOutside, 0u) << "outside it what the host draws of the clipped image";
  EXPECT_GT(matching(picture("off.png"), sharp), 0.999) << "clipping off: the whole view in detail";
}

// Drawing (x, y) is screen column 2 (x - 8000), row 2 (6225 - y).
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ClippedStaysClipped,
    ::testing::Values(
        ClipCase{"Rectangle", "8100,6050 8300,6150",
                 [](double col, double row) { return col > 200 && col < 600 && row > 150 && row < 350; },
                 [](double col, double row) {
                   return std::min({std::abs(col - 200), std::abs(col - 600), std::abs(row - 150), std::abs(row - 350)});
                 }},
        // A triangle with corners at screen (200, 350), (600, 350) and (200, 150).
        ClipCase{"Polygon", "POLY 8100,6050 8300,6050 8100,6150",
                 [](double col, double row) { return col > 200 && row < 350 && (col - 200) + 2 * (350 - row) < 400; },
                 [](double col, double row) {
                   const double hyp = std::abs((col - 200) + 2 * (350 - row) - 400) / std::sqrt(5.0);
                   return std::min({std::abs(col - 200), std::abs(row - 350), hyp});
                 }}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST_F(RespectDrawing, UAfterTheImportTakesImageDefinitionAndSessionAway) {
  const std::string before = dir.file("before.dwg"), after = dir.file("after.dwg");
  const std::string out = testsupport::runHost(
      dir, "--virtual-clock --screen 800x450",
      std::string("NEW\nARX LOAD ") + VELTRANE_PLUGIN_PATH + "\nLINE 0,0 100,100\n" + window() + "SAVE " + before +
          "\nDIALOG " + sid + "\nMRSIDIMPORT\n" + window() + "WAIT IDLE\nU\nWAIT IDLE\n" + shot("undone.png") + "SAVE " + after +
          "\nGETVAR UNDOGROUPS\nARX UNLOAD\n" + shot("host.png"));
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_NE(out.find("Undone: MRSIDIMPORT."), std::string::npos) << out;
  EXPECT_EQ(testsupport::fileText(after), testsupport::fileText(before)) << out;
  // Nothing of the image is left on screen: no detail, no host image hidden or shown.
  EXPECT_EQ(differing(picture("undone.png"), picture("host.png")), 0u);
  EXPECT_EQ(printed(out, "UNDOGROUPS"), (std::vector<std::string>{"1"})) << out;
}

// The whole drawing, end to end: lines and solids on two layers and a second
// image over the imported one, and a layout whose two floating viewports show
// it, the right one freezing the image's layer. Each picture the plug-in
// helps make (the model view, a page of it, the layout and a page of that)
// must be the host's own picture of the same drawing wherever the image
// shows none of its own pixels, and the file's own pixels where it does.
struct ProofCase {
  const char* name;    // the test's name
  const char* change;  // commands on the imported image, the last entity appended
  bool imageShows;     // some of the image shows in the model view
};

class WholeDrawing : public RespectDrawing, public ::testing::WithParamInterface<ProofCase> {
 protected:
  // The layout's paper at 2 screen pixels a unit; its viewports (10,10)-(190,215)
  // and (210,10)-(390,215) each show model space at one unit a paper unit.
  static constexpr int kVpLeft = 20, kVpTop = 20, kVpW = 360, kVpH = 410;  // the left one's interior, screen pixels
  static constexpr int kVpX = 8010, kVpY = 6203;                           // model point at its top left corner

  // Every picture: the model window, its page, the layout and the layout's page, named PREFIX_...
  static std::string pictures(const testsupport::TempDir& d, const std::string& prefix) {
    return "MODEL\n" + window() + "WAIT IDLE\nSCREENSHOT " + d.file(prefix + "_model.png") + "\n-PLOT " +
           d.file(prefix + "_page.png") + " WINDOW " + std::to_string(kX) + "," + std::to_string(kY) + " " +
           std::to_string(kX + 400) + "," + std::to_string(kY + 225) +
           " SCALE 1:1 UNITS IN PAPER 400,225 IN DPI 2\nLAYOUT Sheet\nPSPACE\nWAIT IDLE\nSCREENSHOT " +
           d.file(prefix + "_layout.png") + "\n-PLOT " + d.file(prefix + "_sheet.png") +
           " WINDOW 0,0 400,225 SCALE 1:1 UNITS IN PAPER 400,225 IN DPI 2\n";
  }
};

// How a picture made with the plug-in compares with the host's pictures of
// the same drawing with the image (`host`) and without it (`bare`): where the
// two differ the image shows its own pixels.
struct Comparison {
  size_t imagePixels = 0;       // pixels where the host shows the image
  size_t inner = 0;             // of those, the ones not on the edge of where it shows
  size_t sharp = 0;             // of the inner ones, the plug-in's near the file's own pixels
  size_t hostSharp = 0;         // of the inner ones, the host's own near them (its copy is at half resolution)
  size_t elsewhereOff = 0;      // elsewhere, pixels where the plug-in's differs from the host's
  size_t rightViewport = 0;     // image pixels in columns 400 on (the freezing viewport in the layout)
};

Comparison compare(const atil_host::HostImage& plugin, const atil_host::HostImage& host,
                   const atil_host::HostImage& bare, const std::vector<std::uint8_t>& sharp) {
  Comparison c;
  const int w = host.width, h = host.height;
  if (differing(plugin, host) == static_cast<size_t>(-1) || differing(bare, host) == static_cast<size_t>(-1) ||
      sharp.size() != static_cast<size_t>(w) * h * 3) {
    ADD_FAILURE() << "pictures of different sizes";
    return c;
  }
  auto same = [](const atil_host::HostImage& a, const atil_host::HostImage& b, size_t i) {
    return std::memcmp(&a.pixels[i * 4], &b.pixels[i * 4], 3) == 0;
  };
  std::vector<bool> image(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < image.size(); ++i) image[i] = !same(host, bare, i);
  // The image's own edge (a clip boundary's slope, a viewport's interior) may
  // round a pixel either way: a pixel next to the image is not held to the host's.
  auto nearImage = [&](int col, int row) {
    for (int r = std::max(0, row - 2); r <= std::min(h - 1, row + 2); ++r)
      for (int q = std::max(0, col - 2); q <= std::min(w - 1, col + 2); ++q)
        if (image[static_cast<size_t>(r) * w + q]) return true;
    return false;
  };
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const size_t i = static_cast<size_t>(row) * w + col;
      if (image[i]) {
        ++c.imagePixels;
        c.rightViewport += col >= 400;
        // A picture's outermost pixels are resampled from its own edge, as
        // a region's composition clamps there: not held to the whole file's.
        const bool edge = col == 0 || row == 0 || col == w - 1 || row == h - 1 || !image[i - 1] || !image[i + 1] ||
                          !image[i - w] || !image[i + w];
        if (edge) continue;
        ++c.inner;
        c.sharp += testsupport::nearPixel(plugin, sharp, i);
        c.hostSharp += testsupport::nearPixel(host, sharp, i);
      } else if (!same(plugin, host, i) && !nearImage(col, row)) {
        ++c.elsewhereOff;
      }
    }
  return c;
}

TEST_P(WholeDrawing, EveryPictureIsTheHostsOwnAndTheFilesPixelsWhereTheImageShows) {
  const ProofCase& c = GetParam();
  const std::string png = dir.file("above.png");
  test_png::write(png, 100, 50, 0xC02040FFu);
  const std::string out = testsupport::runHost(
      dir, "--virtual-clock --screen 800x450",
      std::string("NEW\nARX LOAD ") + VELTRANE_PLUGIN_PATH +
          // Image frames on screen only: while a page is made the plug-in
          // keeps every image's frame off it (its tiles are images too).
          "\nIMAGEFRAME 3\nLAYER NEW img 255,255,255\nLAYER NEW lines 255,0,0\nLAYER NEW other 0,0,255\n"
          // Linework on two layers, a solid on each, and a picture, all over the window.
          "LAYER SET lines\nLINE 8000,6010 8400,6010\nLINE 8020,6000 8380,6225\nSOLID 8030,6160 8070,6160 8030,6200 8070,6200\n"
          "LAYER SET other\nLINE 8000,6210 8400,6110\nSOLID 8330,6020 8380,6020 8355,6070\n"
          "-IMAGEATTACH " + png + " 8100,6050 1\n"
          // The image imported last, then sent behind all of it.
          "LAYER SET img\nDIALOG " + sid + "\nMRSIDIMPORT\nDRAWORDER LAST BACK\nLAYER SET other\n" + c.change +
          "\nLAYOUT Sheet\nZOOM W 0,0 400,225\nMVIEW 10,10 190,215\nMVIEW 210,10 390,215\nMSPACE\n"
          "ZOOM C 8100,6100.5 205\nSETVAR CVPORT 3\nZOOM C 8300,6100.5 205\nVPLAYER FREEZE img\nPSPACE\n" +
          pictures(dir, "plugin") + "ARX UNLOAD\n" + pictures(dir, "host") + "MODEL\nERASE LAST\n" +
          pictures(dir, "bare"));
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_NE(out.find("1 found, erased."), std::string::npos) << out;

  // The model window and its page: 2 pixels a unit, the window's corner at the top left.
  const std::vector<std::uint8_t> window = sharpWindow();
  // The layout and its page: the left viewport's view where its interior lies, nothing elsewhere
  // (its border takes the outermost pixels).
  std::vector<std::uint8_t> layout(800u * 450u * 3u, 0);
  const std::vector<std::uint8_t> inside =
      testsupport::sidReference(dir, sid, kVpX, kH - kVpY, kVpW / 2, kVpH / 2, 2);
  for (int row = 0; row < kVpH; ++row)
    std::memcpy(&layout[(static_cast<size_t>(kVpTop + row) * 800 + kVpLeft) * 3],
                &inside[static_cast<size_t>(row) * kVpW * 3], static_cast<size_t>(kVpW) * 3);

  for (const auto& [name, sharp] :
       {std::pair<std::string, const std::vector<std::uint8_t>*>{"model", &window}, {"page", &window},
        {"layout", &layout}, {"sheet", &layout}}) {
    SCOPED_TRACE(name);
    const Comparison r = compare(picture("plugin_" + name + ".png"), picture("host_" + name + ".png"),
                                 picture("bare_" + name + ".png"), *sharp);
    EXPECT_EQ(r.elsewhereOff, 0u) << "where the image shows nothing of its own the host's picture";
    if (name == "layout" || name == "sheet") {
      EXPECT_EQ(r.rightViewport, 0u) << "the viewport that freezes the image's layer shows none of it";
    }
    if (!c.imageShows) {
      EXPECT_EQ(r.imagePixels, 0u) << "the host shows none of the image here";
      continue;
    }
    ASSERT_GT(r.imagePixels, 2000u);
    const double share = static_cast<double>(r.sharp) / static_cast<double>(r.inner);
    EXPECT_GT(share, 0.99) << "where the image shows, the file's own pixels";
    EXPECT_LT(static_cast<double>(r.hostSharp) / static_cast<double>(r.inner), 0.5)
        << "the host's copy alone would have passed: no proof of detail";
  }
}

// The image's corner on screen is (0,0) at the window's (8000,6225); the
// clip boundaries are those of ClippedStaysClipped.
INSTANTIATE_TEST_SUITE_P(
    Drawing, WholeDrawing,
    ::testing::Values(ProofCase{"LayerOff", "LAYER OFF img", false},
                      ProofCase{"LayerFrozen", "LAYER FREEZE img", false},
                      // The drawing as set up: only the right viewport hides the image.
                      ProofCase{"FrozenInOneViewport", "", true},
                      ProofCase{"Invisible", "CHPROP LAST VISIBILITY INVISIBLE", false},
                      ProofCase{"DisplaySwitchedOff", "IMAGESHOW LAST OFF", false},
                      ProofCase{"ClipRectangle", "IMAGECLIP LAST 8100,6050 8300,6150", true},
                      ProofCase{"ClipPolygon", "IMAGECLIP LAST POLY 8100,6050 8300,6050 8100,6150", true},
                      ProofCase{"ClippingOff", "IMAGECLIP LAST 8100,6050 8300,6150\nIMAGECLIP LAST OFF", true},
                      // Above the linework and the picture: nothing is drawn over its detail.
                      ProofCase{"DrawOrderFront", "DRAWORDER LAST FRONT", true},
                      // Brought up and sent back again: all of it over the detail once more.
                      ProofCase{"DrawOrderBack", "DRAWORDER LAST FRONT\nDRAWORDER LAST BACK", true}),
    [](const ::testing::TestParamInfo<ProofCase>& info) { return std::string(info.param.name); });

}  // namespace
