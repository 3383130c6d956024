// Plot pages end to end: the plug-in loaded into veltrane-host, deep-zoom
// sessions made by MRSIDIMPORT, pages written by PLOT and PUBLISH and
// checked against the decoder's own pixels (sidtool extract); after every
// run no temporary bitmap is left in the temporary folder and no temporary
// definition in the saved drawing.
#include "plot_pages_fixture.h"

namespace {

// 400000 x 400000 pixels of 1/1200 unit: a 1:1 inch plot at 1200 DPI puts
// one source pixel on each page pixel. The host's own copy is a 12500-pixel
// overview, so only the plug-in's temporary images carry the detail.
// "BACKGROUNDPLOT" 3 sends a PLOT to the background; the plug-in makes it 2
// for the run, so its page is written in the foreground, and 3 again after.
// Without the plug-in the same PLOT goes on in the background.
TEST_F(PlotPages, WindowPlotAtFullScaleCarriesTheSourcePixels) {
  const std::string sid = dir.file("huge.sid");
  sidtool("create --pattern noise --size 400000x400000 --geo 0,333.333333333333333,0.000833333333333333333,"
          "-0.000833333333333333333,0,0 " + sid);
  const std::string window = " WINDOW 100,100 101,100.75 SCALE 1:1 UNITS IN PAPER 1,0.75 IN DPI 1200";
  const std::string output = host({"NEW", "DIALOG " + sid, "MRSIDIMPORT", "ZOOM W 100,100 101,100.75", "WAIT 300",
                                   "SETVAR BACKGROUNDPLOT 3", "PLOT " + dir.file("page.png") + window,
                                   "GETVAR BACKGROUNDPLOT", "SAVE " + dir.file("after.dwg"), "ARX UNLOAD",
                                   "PLOT " + dir.file("host.png") + window, "WAIT 100"});
  const std::size_t written = output.find("PLOT: page written to " + dir.file("page.png") + " (1200 x 900 pixels).");
  ASSERT_NE(written, std::string::npos) << output;
  EXPECT_LT(written, output.find("Command: GETVAR BACKGROUNDPLOT")) << output;
  EXPECT_NE(output.find("BACKGROUNDPLOT = 3"), std::string::npos) << output;
  const std::size_t background = output.find("PLOT: plotting goes on in the background.");
  EXPECT_GT(background, output.find("Command: ARX UNLOAD")) << output;
  EXPECT_EQ(output.find("PLOT: plotting goes on in the background.", background + 1), std::string::npos) << output;
  // Column 100 x 1200, row (333.33 - 100.75) x 1200 from the top.
  sidtool("extract " + sid + " 120000 279100 1200 900 1 " + dir.file("extract.png"));
  const auto page = png(dir.file("page.png")), extract = png(dir.file("extract.png"));
  const auto hostOnly = png(dir.file("host.png"));
  // Noise at full resolution: the host's copy alone is far from it, and so
  // from the page that carries the plug-in's temporary images.
  EXPECT_GT(meanDifference(hostOnly, extract), 40.0);
  EXPECT_GT(meanDifference(hostOnly, page), 40.0);
  expectCleanDrawing(dir.file("after.dwg"));
}

// The import puts the upper-left pixel's centre at the georeferenced origin,
// so pixel edges lie half a pixel (1/2400 unit) off the whole coordinates: a
// window on pixel edges plots exactly the extract's pixels, one page pixel a
// source pixel.
TEST_F(PlotPages, APageOnPixelEdgesEqualsTheExtract) {
  const std::string sid = dir.file("huge.sid");
  sidtool("create --pattern noise --size 400000x400000 --geo 0,333.333333333333333,0.000833333333333333333,"
          "-0.000833333333333333333,0,0 " + sid);
  const std::string window = "99.999583333333333,100.000416666666667 100.999583333333333,100.750416666666667";
  host({"NEW", "DIALOG " + sid, "MRSIDIMPORT", "ZOOM W " + window, "WAIT 300",
        "PLOT " + dir.file("page.png") + " WINDOW " + window + " SCALE 1:1 UNITS IN PAPER 1,0.75 IN DPI 1200"});
  sidtool("extract " + sid + " 120000 279100 1200 900 1 " + dir.file("extract.png"));
  EXPECT_LT(meanDifference(png(dir.file("page.png")), png(dir.file("extract.png"))), 1.0);
}

// Publish of the model tab and a layout with two floating viewports: one
// page each, "BACKGROUNDPLOT" 3 made 1 for the run (the publish stays in the
// foreground, where the pages reach the plug-in) and 3 again after; each
// sheet's images gone at its end.
TEST_F(PlotPages, PublishOfSeveralSheetsCleansUpEachSheet) {
  const std::string sid = dir.file("rings.sid");
  sidtool("create --pattern rings --size 3000x2000 " + sid);
  const std::string output = host(
      {"NEW", "DIALOG " + sid, "MRSIDIMPORT", "ZOOM E", "IMAGEFRAME 2", "LAYOUT Sheet1", "MVIEW 10,10 140,200",
       "MVIEW 150,10 290,200", "MODEL", "WAIT 300", "SETVAR BACKGROUNDPLOT 3",
       "PUBLISH " + dir.file("pub.png") + " EXTENTS DPI 50 SHEETS Model Sheet1", "GETVAR BACKGROUNDPLOT",
       "SAVE " + dir.file("after.dwg"), "SIDDEBUG", "ARX UNLOAD"});
  EXPECT_EQ(output.find("publishing goes on in the background"), std::string::npos) << output;
  EXPECT_NE(output.find("PUBLISH: page written to " + dir.file("pub-Model.png")), std::string::npos) << output;
  EXPECT_NE(output.find("PUBLISH: page written to " + dir.file("pub-Sheet1.png")), std::string::npos) << output;
  EXPECT_NE(output.find("BACKGROUNDPLOT = 3"), std::string::npos) << output;
  // SIDDEBUG after the publish: the image's own definition only.
  EXPECT_EQ(output.find("MrSID_PlotView_"), std::string::npos) << output;
  expectCleanDrawing(dir.file("after.dwg"));
  // The frame setting the user chose is what the drawing keeps.
  EXPECT_NE(fileText(dir.file("after.dwg")).find(" i 2"), std::string::npos);
}

// -PUBLISH stays in the foreground; a page that cannot be written fails the
// command and still leaves nothing behind.
TEST_F(PlotPages, UnwritablePageLeavesNothingBehind) {
  const std::string sid = dir.file("rings.sid");
  sidtool("create --pattern rings --size 3000x2000 " + sid);
  const std::string output =
      host({"NEW", "DIALOG " + sid, "MRSIDIMPORT", "ZOOM E", "WAIT 100", "SETVAR BACKGROUNDPLOT 2",
            "-PUBLISH " + dir.file("missing/page.png") + " EXTENTS DPI 50", "GETVAR BACKGROUNDPLOT",
            "SAVE " + dir.file("after.dwg"), "ARX UNLOAD"});
  EXPECT_NE(output.find("-PUBLISH: cannot write " + dir.file("missing/page.png") + "."), std::string::npos) << output;
  EXPECT_NE(output.find("BACKGROUNDPLOT = 2"), std::string::npos) << output;
  expectCleanDrawing(dir.file("after.dwg"));
}

// A publish in the background (no session when it started), a session made
// while it waits, and the plug-in unloaded before its job runs: the job
// then meets no plug-in, and nothing of the plug-in's is left.
TEST_F(PlotPages, UnloadDuringAPendingPublish) {
  const std::string sid = dir.file("rings.sid");
  sidtool("create --pattern rings --size 3000x2000 " + sid);
  const std::string output = host({"NEW", "SETVAR BACKGROUNDPLOT 2", "-IMAGEATTACH " + sid + " 0,0 1",
                                   "PUBLISH " + dir.file("bg.png") + " EXTENTS DPI 50", "DIALOG " + sid,
                                   "MRSIDIMPORT", "ARX UNLOAD", "WAIT 100", "GETVAR BACKGROUNDPLOT",
                                   "SAVE " + dir.file("after.dwg")});
  EXPECT_NE(output.find("PUBLISH: publishing goes on in the background."), std::string::npos) << output;
  EXPECT_NE(output.find("PUBLISH: page written to " + dir.file("bg.png")), std::string::npos) << output;
  EXPECT_NE(output.find("BACKGROUNDPLOT = 2"), std::string::npos) << output;
  expectCleanDrawing(dir.file("after.dwg"));
}

}  // namespace
