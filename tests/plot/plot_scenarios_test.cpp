// Plot scenarios end to end: the plug-in loaded into veltrane-host around a
// plot or publish that meets a refused lock, a layout, image frames or a
// publish that never ends, and deep zoom before and after.
#include "plot_pages_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The image-frame setting a saved drawing keeps (the raster variables'
// last field); -1 when it has none.
int savedImageFrame(const std::string& drawing) {
  const std::size_t record = drawing.find(" AcDbRasterVariables\n");
  if (record == std::string::npos) return -1;
  const std::size_t end = drawing.find("\nend", record);
  const std::size_t field = drawing.rfind("\n i ", end);
  if (end == std::string::npos || field == std::string::npos || field < record) return -1;
  return std::atoi(drawing.c_str() + field + 4);
}

// Share of the pixels of a row (or, `column` true, a column) from `from` to
// `to` that are black in every colour channel.
double blackShare(const atil_host::HostImage& image, int line, bool column, int from, int to) {
  int black = 0;
  for (int i = from; i < to; ++i) {
    const int x = column ? line : i, y = column ? i : line;
    const std::uint8_t* pixel = &image.pixels[y * image.rowBytes() + x * image.bytesPerPixel()];
    black += pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
  }
  return double(black) / (to - from);
}

// The lock the page's clean-up asks for at endPage is refused, and perhaps
// the command end's too. Whatever is left is removed at the next command's
// end or before the next save, whichever comes first: no saved drawing ever
// keeps a temporary image or the frame setting the page changed, and no
// bitmap outlives the run.
TEST_F(PlotPages, LockRefusedAtEndPageNeverReachesASavedDrawing) {
  const std::string sid = dir.file("rings.sid");
  sidtool("create --pattern rings --size 3000x2000 " + sid);
  struct Case {
    const char* name;
    int refused;                        // locks refused from endPage on
    std::vector<std::string> thenLines;  // run after the plot, before the save
  };
  const Case cases[] = {
      {"refused at endPage, saved at once", 1, {}},
      {"refused at endPage and the command end, saved at once", 2, {}},
      {"refused at endPage and the command end, a zoom, then saved", 2, {"ZOOM E", "WAIT IDLE"}},
      {"refused at endPage and the command end, SIDDEBUG, then saved", 2, {"SIDDEBUG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {"NEW", "DIALOG " + sid, "MRSIDIMPORT", "IMAGEFRAME 1", "ZOOM E", "WAIT IDLE",
                                      "REFUSELOCKS " + std::to_string(c.refused) + " AT endPage",
                                      "-PLOT " + dir.file("page.png") + " EXTENTS DPI 50"};
    lines.insert(lines.end(), c.thenLines.begin(), c.thenLines.end());
    lines.push_back("SAVE " + dir.file("saved.dwg"));
    lines.push_back("OPEN " + dir.file("saved.dwg"));
    lines.push_back("SIDDEBUG");
    const std::string output = host(lines);
    EXPECT_NE(output.find("-PLOT: page written to " + dir.file("page.png")), std::string::npos) << output;
    expectCleanDrawing(dir.file("saved.dwg"));
    EXPECT_EQ(savedImageFrame(fileText(dir.file("saved.dwg"))), 1) << "the user's frame setting";
    EXPECT_NE(output.find("--- ImageDef 'MrSID_rings_sid'"), std::string::npos) << output;
  }
}

// An image with its own brightness, contrast and fade plots once, as the
// drawing shows it: the page equals the host's own plot of its
// full-resolution copy. Fade lets what lies beneath show through, so the
// host's picture beneath the tiles would show the image twice, faded twice.
TEST_F(PlotPages, AnAdjustedImagePlotsAsTheHostPlotsIt) {
  const std::string sid = dir.file("rings.sid");
  sidtool("create --pattern rings --size 2000x1500 --bands 3 " + sid);
  const std::string window = " WINDOW 500,500 1100,900 SCALE 1:1200 UNITS IN PAPER 0.5,0.3333333333333333 IN DPI 1200";
  struct Case {
    const char* name;
    const char* adjust;
  };
  for (const Case c : {Case{"faded", "IMAGEADJUST 50 50 60"}, Case{"all three", "IMAGEADJUST 60 55 50"},
                       Case{"not faded", "IMAGEADJUST 70 40 0"}}) {
    SCOPED_TRACE(c.name);
    const std::string output =
        host({"NEW", "DIALOG " + sid, "MRSIDIMPORT", c.adjust, "ZOOM E", "WAIT IDLE", "PAGEIMAGES ON",
              "-PLOT " + dir.file("page.png") + window, "SAVE " + dir.file("after.dwg"), "ARX UNLOAD",
              "-PLOT " + dir.file("host.png") + window});
    const auto page = png(dir.file("page.png")), hostOnly = png(dir.file("host.png"));
    ASSERT_EQ(page.width, 600) << output;
    EXPECT_NE(output.find("MrSIDPlot_"), std::string::npos) << "the plug-in's tiles are on the page\n" << output;
    EXPECT_LT(meanDifference(page, hostOnly), 0.5) << output;
    expectCleanDrawing(dir.file("after.dwg"));
  }
}

// Frames shown and plotted above the image (setting 1): the host alone plots
// them as black lines on the image's outermost pixels; with the plug-in the
// page has none, and the drawing keeps setting 1.
TEST_F(PlotPages, FramesNeverReachThePage) {
  const std::string sid = dir.file("noise.sid");
  sidtool("create --pattern noise --size 3000x2000 " + sid);
  const std::string plot = " EXTENTS FIT DPI 50";
  const std::string output = host({"NEW", "DIALOG " + sid, "MRSIDIMPORT", "ZOOM E", "IMAGEFRAME 1", "WAIT 300",
                                   "PLOT " + dir.file("page.png") + plot, "SAVE " + dir.file("after.dwg"),
                                   "ARX UNLOAD", "PLOT " + dir.file("host.png") + plot});
  const auto page = png(dir.file("page.png")), hostOnly = png(dir.file("host.png"));
  ASSERT_EQ(page.width, hostOnly.width) << output;
  ASSERT_EQ(page.height, hostOnly.height) << output;
  // The frame's lines on the host's page: rows and columns nearly all black.
  std::vector<int> rows, columns;
  for (int y = 0; y < hostOnly.height; ++y)
    if (blackShare(hostOnly, y, false, 0, hostOnly.width) > 0.9) rows.push_back(y);
  for (int x = 0; x < hostOnly.width; ++x)
    if (blackShare(hostOnly, x, true, rows.empty() ? 0 : rows.front(), rows.empty() ? 1 : rows.back() + 1) > 0.9)
      columns.push_back(x);
  ASSERT_GE(rows.size(), 2u) << "the host plots the frame";
  ASSERT_GE(columns.size(), 2u) << "the host plots the frame";
  for (int y : rows) EXPECT_LT(blackShare(page, y, false, 0, page.width), 0.1) << "row " << y;
  for (int x : columns) EXPECT_LT(blackShare(page, x, true, rows.front(), rows.back() + 1), 0.1) << "column " << x;
  expectCleanDrawing(dir.file("after.dwg"));
  EXPECT_EQ(savedImageFrame(fileText(dir.file("after.dwg"))), 1);
}

// The model tab's extents fitted to the paper: the plug-in asks for at least
// 57600 pixels across the longer side of the area, more than the paper
// needs. A second, host-only copy far to the right stretches the extents to
// 115200 x 2000 units, so the imported 3000 x 2000 image is carried at 0.5
// pixels a unit (1500 x 1000 pixels in all), where the paper alone (297 mm
// at 1200 DPI) would ask for 0.12.
TEST_F(PlotPages, ExtentsFitCarriesTheImageAtTheFittedResolution) {
  const std::string sid = dir.file("noise.sid");
  sidtool("create --pattern noise --size 3000x2000 " + sid);
  const std::string output = host({"NEW", "DIALOG " + sid, "MRSIDIMPORT", "-IMAGEATTACH " + sid + " 112200,0 1",
                                   "ZOOM E", "WAIT 300", "PAGEIMAGES ON",
                                   "PLOT " + dir.file("page.png") + " EXTENTS FIT DPI 50",
                                   "SAVE " + dir.file("after.dwg"), "ARX UNLOAD"});
  EXPECT_NE(output.find("PLOT: page written to " + dir.file("page.png")), std::string::npos) << output;
  double pixels = 0;
  int temporary = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    int width = 0, height = 0;
    double unitsWide = 0, unitsHigh = 0;
    char file[256] = {};
    if (std::sscanf(line.c_str(), "PLOT: page image %255[^,], %d x %d pixels over %lf x %lf units.", file, &width,
                    &height, &unitsWide, &unitsHigh) != 5 ||
        std::string(file).rfind("MrSIDPlot_", 0) != 0)
      continue;
    ++temporary;
    EXPECT_NEAR(width / unitsWide, 0.5, 0.01) << line;
    EXPECT_NEAR(height / unitsHigh, 0.5, 0.01) << line;
    pixels += double(width) * height;
  }
  EXPECT_GT(temporary, 0) << output;
  EXPECT_NEAR(pixels, 1500.0 * 1000.0, 1500.0 * 1000.0 * 0.02) << output;
  expectCleanDrawing(dir.file("after.dwg"));
}

// The 400000-pixel noise image at one unit a pixel on the 1024 x 768 screen,
// one screen pixel a source pixel: what the screen shows of a window whose
// lower-left corner is at (x, y), as sidtool decodes it.
class DeepZoomAroundPlots : public PlotPages {
 protected:
  void SetUp() override { sidtool("create --pattern noise --size 400000x400000 " + sid); }
  static std::string window(int x, int y) {
    return "ZOOM W " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + 1024) + "," +
           std::to_string(y + 768);
  }
  atil_host::HostImage expectedScreen(int x, int y, const std::string& name) {
    sidtool("extract " + sid + " " + std::to_string(x) + " " + std::to_string(400000 - y - 768) + " 1024 768 1 " +
            dir.file(name));
    return png(dir.file(name));
  }
  const std::string sid = dir.file("huge.sid");
};

// After a plot the sessions refresh again: a zoom shows the source pixels.
TEST_F(DeepZoomAroundPlots, DetailComesBackAfterAPlot) {
  const std::string output =
      host({"NEW", "DIALOG " + sid, "MRSIDIMPORT", window(1000, 1000), "WAIT 300",
            "PLOT " + dir.file("page.png") + " WINDOW 1000,1000 2024,1768 DPI 50", window(3000, 3000), "WAIT IDLE",
            "SCREENSHOT " + dir.file("after.png"), "ARX UNLOAD", "SCREENSHOT " + dir.file("host.png")});
  ASSERT_NE(output.find("PLOT: page written to " + dir.file("page.png")), std::string::npos) << output;
  const auto expected = expectedScreen(3000, 3000, "expected.png");
  EXPECT_LT(meanDifference(png(dir.file("after.png")), expected), 1.0);
  EXPECT_GT(meanDifference(png(dir.file("host.png")), expected), 40.0) << "the host's own copy shows detail";
}

// A publish that goes on in the background suspends the sessions' refresh
// until its plot ends. Here it never does: its drawing is closed before the
// job runs, so no notification comes, while another drawing shows the huge
// image. Zooms before 900000 ms show the host's own coarse copy; the first
// refresh after them shows the source pixels again.
TEST_F(DeepZoomAroundPlots, APublishThatNeverEndsHoldsDetailBackFor900000Ms) {
  const std::string small = dir.file("small.sid");
  sidtool("create --pattern rings --size 300x200 " + small);
  const std::string output = host(
      {"NEW", "SETVAR BACKGROUNDPLOT 2", "-IMAGEATTACH " + small + " 0,0 1",
       "PUBLISH " + dir.file("bg.png") + " EXTENTS DPI 50", "NEW", "DIALOG " + sid, "MRSIDIMPORT", "DOCUMENT 1",
       "CLOSE", window(1000, 1000), "WAIT 300", "SCREENSHOT " + dir.file("early.png"), "WAIT 899000",
       // The refresh of this zoom runs 899450 ms after the publish ended.
       window(3000, 3000), "WAIT 300", "SCREENSHOT " + dir.file("late.png"), "WAIT 1000", window(5000, 5000),
       "WAIT IDLE", "SCREENSHOT " + dir.file("released.png")});
  EXPECT_NE(output.find("PUBLISH: publishing goes on in the background."), std::string::npos) << output;
  EXPECT_NE(output.find("PUBLISH: the drawing to plot is gone."), std::string::npos) << output;
  EXPECT_GT(meanDifference(png(dir.file("early.png")), expectedScreen(1000, 1000, "early-expected.png")), 40.0);
  EXPECT_GT(meanDifference(png(dir.file("late.png")), expectedScreen(3000, 3000, "late-expected.png")), 40.0);
  EXPECT_LT(meanDifference(png(dir.file("released.png")), expectedScreen(5000, 5000, "released-expected.png")), 1.0);
}

// A paper layout with two floating viewports, each showing its own part of
// the huge image, plotted at 1:1 millimetres and 1200 DPI. Each viewport is
// 15 mm high and shows 15 x 1200 / 25.4 model units, so one page pixel is one
// source pixel; its centre lies on a whole page pixel (25.4 and 50.8 mm are
// 1200 and 2400 pixels) and its view centre on a whole unit, so page pixel
// centres fall on source pixel centres. Each viewport's part of the page
// then equals sidtool's pixels; the host alone plots its coarse copy.
TEST_F(DeepZoomAroundPlots, EachFloatingViewportCarriesTheSourcePixelsOnThePage) {
  const std::string plot = " WINDOW 0,0 76.2,50.8 SCALE 1:1 PAPER 76.2,50.8 DPI 1200";
  const std::string viewHeight = " 708.661417322834645";
  const std::string output =
      host({"NEW", "DIALOG " + sid, "MRSIDIMPORT", "LAYOUT Sheet1", "MVIEW 15.4,17.9 35.4,32.9",
            "MVIEW 40.8,17.9 60.8,32.9", "MSPACE", "ZOOM C 3000,3000" + viewHeight, "SETVAR CVPORT 3",
            "ZOOM C 9000,7000" + viewHeight, "PSPACE", "WAIT 300", "PLOT " + dir.file("sheet.png") + plot,
            "SAVE " + dir.file("after.dwg"), "ARX UNLOAD", "PLOT " + dir.file("host.png") + plot});
  ASSERT_NE(output.find("PLOT: page written to " + dir.file("sheet.png") + " (3600 x 2400 pixels)."),
            std::string::npos)
      << output;
  const auto page = png(dir.file("sheet.png")), hostOnly = png(dir.file("host.png"));
  struct Viewport {
    int pageCentre;      // page column of its centre (row 1200)
    int viewX, viewY;    // its view centre in model units
  };
  for (const Viewport v : {Viewport{1200, 3000, 3000}, Viewport{2400, 9000, 7000}}) {
    SCOPED_TRACE("viewport centred on column " + std::to_string(v.pageCentre));
    // 800 x 600 pixels about the centre, well inside the viewport's 945 x 709.
    const int left = v.pageCentre - 400, top = 900;
    const int sourceX = v.viewX - v.pageCentre + left, sourceTop = 400000 - 1 - (v.viewY + 1199 - top);
    sidtool("extract " + sid + " " + std::to_string(sourceX) + " " + std::to_string(sourceTop) + " 800 600 1 " +
            dir.file("extract.png"));
    const auto extract = png(dir.file("extract.png"));
    EXPECT_LT(meanDifference(crop(page, left, top, 800, 600), extract), 1.0);
    EXPECT_GT(meanDifference(crop(hostOnly, left, top, 800, 600), extract), 40.0);
  }
  expectCleanDrawing(dir.file("after.dwg"));
}

}  // namespace
