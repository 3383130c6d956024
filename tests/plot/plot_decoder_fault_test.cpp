// A plot while the decoder faults inside itself on one of two huge images:
// the page is written, that image's part comes from the host's own copy,
// the other's from the decoder, the file is named once, and the host goes on.
#include "plot_pages_fixture.h"

namespace {

struct PlotFault {
  const char* name;
  const char* kind;      // as DECODERFAULT takes it
  const char* reported;  // the exception code the line shows
};

class PlotDecoderFault : public PlotPages, public ::testing::WithParamInterface<PlotFault> {};

TEST_P(PlotDecoderFault, ThePageIsWrittenWithTheHostsCopyOfTheFaultedImage) {
  const std::string faulting = dir.file("faulting.sid"), healthy = dir.file("healthy.sid");
  sidtool("create --pattern noise --size 400000x400000 " + faulting);
  sidtool("create --pattern noise --size 400000x400000 " + healthy);
  // The two side by side; the window straddles them, 1000 page pixels of 2 units each.
  const std::string plot = " WINDOW 399000,1000 401000,2000 SCALE 1:100 PAPER 20,10 IN UNITS IN DPI 50";
  const std::string output = host({"NEW", "DIALOG " + faulting, "MRSIDIMPORT", "DIALOG " + healthy, "MRSIDIMPORT",
                                   "MOVE LAST 400000,0", "ZOOM W 399000,1000 401000,2000", "WAIT IDLE",
                                   std::string("DECODERFAULT DECODE 1 ") + GetParam().kind + " " + faulting,
                                   "PLOT " + dir.file("page.png") + plot, "ZOOM W 399500,1000 400500,2000",
                                   "WAIT IDLE", "SAVE " + dir.file("after.dwg"), "ARX UNLOAD",
                                   "PLOT " + dir.file("host.png") + plot});
  ASSERT_NE(output.find("PLOT: page written to " + dir.file("page.png") + " (1000 x 500 pixels)."), std::string::npos)
      << output;
  const std::string line = "Veltrane: the decoder failed on " + faulting + " (exception 0x" + GetParam().reported +
                           "); deep zoom is off for this image.";
  const std::size_t at = output.find(line);
  EXPECT_NE(at, std::string::npos) << output;
  EXPECT_EQ(output.find(line, at + 1), std::string::npos) << "named more than once\n" << output;
  EXPECT_EQ(output.find("decoder failed on " + healthy), std::string::npos) << output;

  const auto page = png(dir.file("page.png")), hostOnly = png(dir.file("host.png"));
  // Left of the seam the faulted image as the host alone plots it; right of
  // it the other image's own pixels, far from the host's coarse copy.
  EXPECT_LT(meanDifference(crop(page, 0, 0, 480, 500), crop(hostOnly, 0, 0, 480, 500)), 1.0);
  EXPECT_GT(meanDifference(crop(page, 520, 0, 480, 500), crop(hostOnly, 520, 0, 480, 500)), 20.0);
  expectCleanDrawing(dir.file("after.dwg"));
}

// Deep zoom turned off by a fault while zoomed: a later plot of the image
// cannot use its reader, and says that the page shows the host's copy.
TEST_P(PlotDecoderFault, APlotAfterDeepZoomWasTurnedOffSaysItShowsTheHostsCopy) {
  const std::string faulting = dir.file("faulting.sid");
  sidtool("create --pattern noise --size 400000x400000 " + faulting);
  const std::string plot = " WINDOW 1000,1000 2000,1500 SCALE 1:100 PAPER 20,10 IN UNITS IN DPI 50";
  const std::string output =
      host({"NEW", "DIALOG " + faulting, "MRSIDIMPORT",
            std::string("DECODERFAULT DECODE 3 ") + GetParam().kind + " " + faulting,
            "ZOOM W 1000,1000 2000,1500", "WAIT IDLE", "PLOT " + dir.file("page.png") + plot, "ARX UNLOAD",
            "PLOT " + dir.file("host.png") + plot});
  const std::string off = "Veltrane: the decoder failed on " + faulting + " (exception 0x" + GetParam().reported +
                          "); deep zoom is off for this image.";
  const std::string said = "Veltrane: the plot tiles of " + faulting +
                           " were not made (the decoder failed on it earlier); the page shows the drawing's own "
                           "lower-resolution image there.";
  const std::size_t at = output.find(off);
  ASSERT_NE(at, std::string::npos) << output;
  const std::size_t plotted = output.find(said, at);
  EXPECT_NE(plotted, std::string::npos) << output;
  EXPECT_EQ(output.find(said, plotted + 1), std::string::npos) << "said more than once\n" << output;
  EXPECT_LT(meanDifference(png(dir.file("page.png")), png(dir.file("host.png"))), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlotDecoderFault,
                         ::testing::Values(PlotFault{"ProcessorFault", "AV", "C0000005"},
                                           PlotFault{"RaisedException", "0xE0001234", "E0001234"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
