// The geometry of resampled views: the magnification strips decode at, the
// decoded rows a strip taps, and where frame pixels fall on a decoded block.
#include "codec/view_resampling.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewResampling, DecodesAtTheCoarsestPowerOfTwoThatStillMeetsTheFrame) {
  const struct {
    const char* name;
    double magnification;
    int32_t viewW, viewH, dispW, dispH;
    double expected;
  } cases[] = {
      {"scale above a power-of-two magnification", 0.03125, 1000, 1000, 900, 900, 1.0 / 32},
      {"magnification no power of two", 0.3, 1000, 600, 300, 180, 0.5},
      {"scale below the magnification", 0.5, 800, 600, 200, 150, 0.25},
      {"full resolution shown smaller", 1, 1000, 600, 700, 420, 1},
      {"frame far below the view", 1, 100000, 100000, 400, 400, 1.0 / 128},
      {"a side rounded up to one pixel", 1, 100000, 1, 400, 1, 1.0 / 128},
      {"below readRegion's coarsest", 0.01, 1000, 1000, 10, 10, 1.0 / 64},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resampleMagnification(c.magnification, c.viewW, c.viewH, c.dispW, c.dispH), c.expected) << c.name;
}

TEST(ViewResampling, StripsTapTheirDecodedRowsWithinTheView) {
  const struct {
    const char* name;
    int32_t frameStart, frameCount, viewStart, viewLength, frameLength;
    double m;
    std::int64_t first, count;
  } cases[] = {
      {"whole view", 0, 900, 0, 1000, 900, 1.0 / 32, 0, 32},
      {"corner half a decoded pixel in", 0, 900, 16, 1000, 900, 1.0 / 32, 0, 32},
      {"a middle strip, a pixel to spare each side", 256, 256, 0, 1000, 900, 1.0 / 32, 7, 13},
      {"a view deep in the image", 0, 10, 3200, 320, 10, 1.0 / 32, 100, 10},
      {"nothing to show", 0, 0, 0, 1000, 900, 1.0 / 32, 0, 0},
  };
  for (const auto& c : cases) {
    const GridSpan span =
        tappedDecodedPixels(c.frameStart, c.frameCount, c.viewStart, c.viewLength, c.frameLength, c.m);
    EXPECT_EQ(span.first, c.first) << c.name;
    EXPECT_EQ(span.count, c.count) << c.name;
  }
}

TEST(ViewResampling, FramePixelsAreMappedThroughTheBlocksOwnExtent) {
  // A view from column 16 at 1/32 over a block whose first pixel starts at column 0.
  const AxisMapping m = frameToBlock(0, 16, 1000, 900, 0, 1.0 / 32);
  EXPECT_DOUBLE_EQ(m.scale, 1000.0 / 900 / 32);
  EXPECT_DOUBLE_EQ(m.offset, 0.5);  // the view's edge lies half a decoded pixel into the block
  // Frame row 256's top edge, on a block starting at source row 224.
  const AxisMapping rows = frameToBlock(256, 0, 1000, 900, 224, 1.0 / 32);
  EXPECT_DOUBLE_EQ(rows.offset, (256 * 1000.0 / 900 - 224) / 32);
}

}  // namespace
