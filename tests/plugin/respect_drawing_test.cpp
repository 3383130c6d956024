// Deep zoom and plots respect the user's drawing, end to end in veltrane-host
// on an image the host keeps at half its resolution: zooming leaves nothing
// to undo, an image the host does not show (layer off or frozen, invisible,
// display switched off) is neither decoded nor drawn, an image the user
// switched off stays off, plot tiles keep the draw order, and U after the
// plug-in's commands gives back the drawing as it was.
#include "../support/png_writer.h"
#include "atil/host_image_loader.h"
#include "host_run.h"
#include "tiles/cached_tile.h"
#include "tiles/resample_to_bgra.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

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
  std::vector<std::uint8_t> sharpWindow() {
    const int top = kH - kY - 225, w = 400, h = 225, scale = 2;
    testsupport::runSidtool("extract " + sid + " " + std::to_string(kX) + " " + std::to_string(top) + " " +
                            std::to_string(w) + " " + std::to_string(h) + " 1 " + dir.file("ref.png"));
    const atil_host::HostImage ref = picture("ref.png");
    OrvelleCore::CachedTile tile;
    tile.width = ref.width;
    tile.height = ref.height;
    tile.pixels.assign(ref.pixels.get(), ref.pixels.get() + static_cast<size_t>(ref.width) * ref.height * 4);
    const auto bgra = resampleToBgra(tile, w * scale, h * scale);  // bottom row first
    const int W = w * scale, H = h * scale;
    std::vector<std::uint8_t> rgb(static_cast<size_t>(W) * H * 3);
    for (int row = 0; row < H; ++row)
      for (int col = 0; col < W; ++col)
        for (int k = 0; k < 3; ++k)
          rgb[(static_cast<size_t>(row) * W + col) * 3 + k] =
              bgra[(static_cast<size_t>(H - 1 - row) * W + col) * 4 + 2 - k];
    return rgb;
  }
  // Share of the screen's pixels within 2 of the expected ones in every channel.
  static double matching(const atil_host::HostImage& shot, const std::vector<std::uint8_t>& expected) {
    size_t good = 0;
    const size_t n = static_cast<size_t>(shot.width) * shot.height;
    for (size_t i = 0; i < n; ++i) {
      bool same = true;
      for (int k = 0; k < 3; ++k) same = same && std::abs(shot.pixels[i * 4 + k] - expected[i * 3 + k]) <= 2;
      good += same;
    }
    return static_cast<double>(good) / static_cast<double>(n);
  }
  // Pixels where two pictures of the same size differ.
  static size_t differing(const atil_host::HostImage& a, const atil_host::HostImage& b) {
    if (a.width != b.width || a.height != b.height) return static_cast<size_t>(-1);
    size_t count = 0;
    for (size_t i = 0; i < static_cast<size_t>(a.width) * a.height; ++i)
      count += std::memcmp(&a.pixels[i * 4], &b.pixels[i * 4], 3) != 0;
    return count;
  }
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

}  // namespace
