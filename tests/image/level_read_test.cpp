// Coarse-level reads: any power-of-two magnification, from the pyramid or
// reduced from its coarsest level, and area-averaging reduction.
#include "image/box_reduce.h"
#include "image/level_read.h"
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using testsupport::TempDir;

// A plain reference: the mean of the block's pixels, rounded half up.
std::vector<std::uint8_t> referenceReduce(const std::vector<std::uint8_t>& rgba, int w, int h, int f) {
  // The output size rounds up, so a partial block at the right or bottom edge still gets its own
  // pixel: 13 wide at factor 4 gives (13 + 3) / 4 = 4 columns.
  const int ow = (w + f - 1) / f, oh = (h + f - 1) / f;
  std::vector<std::uint8_t> out(static_cast<size_t>(ow) * oh * 4);
  for (int oy = 0; oy < oh; ++oy)
    for (int ox = 0; ox < ow; ++ox)
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0, n = 0;
        // The bounds stop at the image edge and n counts only the pixels really summed, so an edge
        // block is averaged over what it holds. At 13 wide and factor 4, the last block takes
        // column 12 alone. Because the output size is rounded up, each block holds at least one
        // pixel and n is never zero.
        for (int y = oy * f; y < std::min(h, oy * f + f); ++y)
          for (int x = ox * f; x < std::min(w, ox * f + f); ++x, ++n) sum += rgba[(static_cast<size_t>(y) * w + x) * 4 + c];
        // Adding half of n before the integer division rounds half up: a sum of 10 over 4 pixels
        // gives (10 + 2) / 4 = 3, for a mean of 2.5.
        out[(static_cast<size_t>(oy) * ow + ox) * 4 + c] = static_cast<std::uint8_t>((sum + n / 2) / n);
      }
  return out;
}

struct ReduceCase {
  const char* name;
  int width, height, factor;
};

class BoxReduce : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(BoxReduce, MatchesThePlainMeanOfEachBlock) {
  const ReduceCase& c = GetParam();
  std::vector<std::uint8_t> rgba(static_cast<size_t>(c.width) * c.height * 4);
  // Neighbouring bytes differ, so swapped channels or a block taken from the wrong place would
  // show up in the means.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 37 + i / 7) % 251);
  std::int32_t ow = 0, oh = 0;
  auto out = boxReduceRgba(rgba.data(), c.width, c.height, c.factor, &ow, &oh);
  ASSERT_TRUE(out);
  const auto expected = referenceReduce(rgba, c.width, c.height, c.factor);
  // Checked before the comparison of bytes, which would otherwise read past the end of a smaller
  // result.
  ASSERT_EQ(static_cast<size_t>(ow) * oh * 4, expected.size());
  EXPECT_EQ(0, std::memcmp(out.get(), expected.data(), expected.size()));
}

// RaggedEdges gives 4 x 2 pixels, the last column from blocks one pixel wide and the last row from
// blocks three high. FactorAboveSize folds all 15 pixels into one.
INSTANTIATE_TEST_SUITE_P(Sizes, BoxReduce,
                         ::testing::Values(ReduceCase{"Exact", 8, 4, 2}, ReduceCase{"RaggedEdges", 13, 7, 4},
                                           ReduceCase{"FactorOne", 5, 3, 1}, ReduceCase{"FactorAboveSize", 3, 5, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoxReduceRefuses, BadArguments) {
  std::uint8_t px[4] = {};
  std::int32_t w = -1, h = -1;
  EXPECT_FALSE(boxReduceRgba(px, 1, 1, 0, &w, &h));
  EXPECT_FALSE(boxReduceRgba(px, 0, 1, 2, &w, &h));
  EXPECT_FALSE(boxReduceRgba(nullptr, 1, 1, 2, &w, &h));
  // A refused call leaves the caller's width as it was.
  EXPECT_EQ(w, -1);
}

// 0.3 lies between 1/4 and 1/2 and drops to 1/4, while exact powers stay put. Results are capped
// at 1, and zero and NaN, which have no such power, also give 1.
TEST(PowerOfTwoAtOrBelow, RoundsDownToAPowerOfTwo) {
  EXPECT_EQ(powerOfTwoAtOrBelow(1.0), 1.0);
  EXPECT_EQ(powerOfTwoAtOrBelow(0.3), 0.25);
  EXPECT_EQ(powerOfTwoAtOrBelow(0.25), 0.25);
  EXPECT_EQ(powerOfTwoAtOrBelow(1.0 / 4096), 1.0 / 4096);
  EXPECT_EQ(powerOfTwoAtOrBelow(3.0), 1.0);
  EXPECT_EQ(powerOfTwoAtOrBelow(std::nan("")), 1.0);
  EXPECT_EQ(powerOfTwoAtOrBelow(0.0), 1.0);
}

class LevelRead : public ::testing::Test {
 protected:
  // Armed failures are held outside the fixture, so one left over from a test that stopped early
  // would otherwise strike the next test.
  void TearDown() override { lti_test::resetFailures(); }
  TempDir dir;
  MrSIDImage image;
};

TEST_F(LevelRead, WithinThePyramidEqualsReadRegion) {
  ASSERT_TRUE(image.open(testsupport::writePatternSid(dir, "p.sid", 300, 200, 3)));
  // The origin and size are multiples of 4, so nothing is widened: 160 x 96 at 1/4 is 40 x 24. The
  // source position stays in full-size pixels, hence 40 and not 10.
  const LevelPixels level = readRegionAtLevel(image, 40, 24, 160, 96, 0.25);
  ASSERT_TRUE(level.rgba);
  EXPECT_EQ(level.width, 40);
  EXPECT_EQ(level.height, 24);
  EXPECT_EQ(level.sourceX, 40);
  EXPECT_EQ(level.sourceY, 24);
  std::uint64_t bytes = 0;
  std::int32_t w = 0, h = 0;
  std::unique_ptr<std::uint8_t[]> region(image.readRegion(40, 24, 160, 96, 40, 24, &bytes, &w, &h, nullptr, nullptr, 0.25));
  ASSERT_TRUE(region);
  ASSERT_EQ(bytes, 40u * 24u * 4u);
  EXPECT_EQ(0, std::memcmp(level.rgba.get(), region.get(), bytes));
}

TEST_F(LevelRead, WidensToWholeDecodedPixelsAndStopsAtTheImageEdge) {
  ASSERT_TRUE(image.open(testsupport::writePatternSid(dir, "p.sid", 301, 203, 1)));
  // Columns 3..300 at 1/4: decoded pixels 0..75 (the last covers 300 only).
  const LevelPixels level = readRegionAtLevel(image, 3, 201, 1000, 1000, 0.25);
  ASSERT_TRUE(level.rgba);
  // Decoded pixel 0 covers columns 0..3, so a start at column 3 moves back to 0. Likewise row 201
  // moves back to 200, and rows 200..202 make a single decoded row.
  EXPECT_EQ(level.sourceX, 0);
  EXPECT_EQ(level.sourceY, 200);
  EXPECT_EQ(level.width, 76);
  EXPECT_EQ(level.height, 1);
  // Column 301 is the first beyond the edge, and columns -10..-1 end just before the image.
  // Neither touches a pixel, so there is nothing to return.
  EXPECT_FALSE(readRegionAtLevel(image, 301, 0, 5, 5, 0.5).rgba);
  EXPECT_FALSE(readRegionAtLevel(image, -10, 0, 10, 5, 0.5).rgba);
}

TEST_F(LevelRead, BelowTheCoarsestLevelReducesItByAreaAveraging) {
  // 1000 x 600 keeps levels down to 1/4 (250 x 150).
  ASSERT_TRUE(image.open(testsupport::writePatternSid(dir, "p.sid", 1000, 600, 3)));
  // The reduction factor used below, (1/4) / (1/16) = 4, holds only while 1/4 is the coarsest
  // level.
  ASSERT_EQ(image.m_reader->getMinMagnification(), 0.25);
  const LevelPixels coarsest = readRegionAtLevel(image, 0, 0, 1000, 600, 0.25);
  ASSERT_TRUE(coarsest.rgba);
  const LevelPixels reduced = readRegionAtLevel(image, 0, 0, 1000, 600, 1.0 / 16);
  ASSERT_TRUE(reduced.rgba);
  EXPECT_EQ(reduced.width, 63);
  EXPECT_EQ(reduced.height, 38);
  std::vector<std::uint8_t> level(coarsest.rgba.get(), coarsest.rgba.get() + 250 * 150 * 4);
  // The reference averages the decoded 1/4 level, not the full image, since averaging values
  // already rounded can differ from one mean over 16 x 16 pixels. 250 / 4 and 150 / 4 round up to
  // 63 and 38.
  const auto expected = referenceReduce(level, 250, 150, 4);
  EXPECT_EQ(0, std::memcmp(reduced.rgba.get(), expected.data(), expected.size()));
}

TEST_F(LevelRead, HugeImageDecodesOnlyTheLevelItShows) {
  ASSERT_TRUE(image.open(testsupport::writeProceduralSid(dir, "huge.sid", 400000, 400000)));
  // The whole image at 1/256: 1563 pixels a side, from level 8 alone.
  const LevelPixels whole = readRegionAtLevel(image, 0, 0, 400000, 400000, 1.0 / 256);
  ASSERT_TRUE(whole.rgba);
  EXPECT_EQ(whole.width, 1563);
  EXPECT_EQ(whole.height, 1563);
  // Read before the second, smaller read, which decodes tiles too and would blur what the first
  // one used.
  const auto tiles = lti_test::decodedTilesByLevel(image.m_reader.get());
  for (size_t level = 0; level < tiles.size(); ++level) {
    // Each level halves the one before, so 1/256 is level 8.
    if (level == 8) EXPECT_GT(tiles[level], 0u);
    else EXPECT_EQ(tiles[level], 0u) << "level " << level;
  }
  // Far below the coarsest level: a handful of pixels, not 12500 a side.
  const LevelPixels tiny = readRegionAtLevel(image, 0, 0, 400000, 400000, 1.0 / 65536);
  ASSERT_TRUE(tiny.rgba);
  // 400000 / 65536 is about 6.1, rounded up to 7.
  EXPECT_EQ(tiny.width, 7);
  EXPECT_EQ(tiny.height, 7);
}

// A read into rows of a larger picture: the pixels of readRegionAtLevel,
// on levels the decoder keeps and below them, and nothing beside them; rows
// of another size are refused, and so is everything readRegionAtLevel fails.
TEST_F(LevelRead, IntoRowsGivesThePixelsOfTheReadAndNothingBeside) {
  // 1000 x 600 keeps levels down to 1/4.
  ASSERT_TRUE(image.open(testsupport::writePatternSid(dir, "p.sid", 1000, 600, 3)));
  struct Read {
    std::int64_t col, row, width, height;
    double mag;
  };
  // The first three reads use levels the decoder keeps, with an odd origin and a region running
  // past the edge among them. The last two lie below 1/4 and are reduced by 4 and by 16.
  for (const Read& r : {Read{0, 0, 1000, 600, 1.0}, Read{37, 21, 301, 77, 0.5}, Read{3, 201, 1000, 1000, 0.25},
                        Read{0, 0, 1000, 600, 1.0 / 16}, Read{500, 300, 700, 700, 1.0 / 64}}) {
    SCOPED_TRACE(testing::Message() << r.col << "," << r.row << " " << r.width << "x" << r.height << " at " << r.mag);
    const LevelPixels expected = readRegionAtLevel(image, r.col, r.row, r.width, r.height, r.mag);
    ASSERT_TRUE(expected.rgba);
    // Starting 4 bytes in, with 8 spare bytes per row, leaves 4 guard bytes on each side of every
    // row.
    const std::size_t rowBytes = static_cast<std::size_t>(expected.width) * 4, apart = rowBytes + 8;
    std::vector<std::uint8_t> picture(apart * static_cast<std::size_t>(expected.height) + 8, 0x5A);
    const RgbaRows into{picture.data() + 4, apart, expected.width, expected.height};
    ASSERT_TRUE(readRegionAtLevelInto(image, r.col, r.row, r.width, r.height, r.mag, into));
    for (std::int32_t y = 0; y < expected.height; ++y) {
      const std::uint8_t* row = picture.data() + 4 + static_cast<std::size_t>(y) * apart;
      ASSERT_EQ(0, std::memcmp(row, expected.rgba.get() + static_cast<std::size_t>(y) * rowBytes, rowBytes)) << y;
      for (const std::uint8_t* beside : {row - 4, row + rowBytes})
        EXPECT_EQ(std::vector<std::uint8_t>(beside, beside + 4), std::vector<std::uint8_t>(4, 0x5A)) << y;
    }
    RgbaRows wider = into;
    // One more pixel still fits within the row spacing, so the refusal comes from the size
    // mismatch and not from overlapping rows.
    wider.width += 1;
    EXPECT_FALSE(readRegionAtLevelInto(image, r.col, r.row, r.width, r.height, r.mag, wider));
    RgbaRows shorter = into;
    shorter.height -= 1;
    EXPECT_FALSE(readRegionAtLevelInto(image, r.col, r.row, r.width, r.height, r.mag, shorter));
  }
  std::vector<std::uint8_t> small(10 * 10 * 4);
  // The order matters: the first call uses up the armed failure, the second fails because 36 bytes
  // cannot hold 10 pixels of 4, and the third shows that the first call's arguments were good.
  lti_test::failNextReads(1);
  EXPECT_FALSE(readRegionAtLevelInto(image, 0, 0, 10, 10, 1.0, {small.data(), 40, 10, 10}));
  EXPECT_FALSE(readRegionAtLevelInto(image, 0, 0, 10, 10, 1.0, {small.data(), 36, 10, 10})) << "rows overlapping";
  EXPECT_TRUE(readRegionAtLevelInto(image, 0, 0, 10, 10, 1.0, {small.data(), 40, 10, 10}));
}

TEST_F(LevelRead, FailsQuietlyOnAClosedImageOrAFailedDecode) {
  EXPECT_FALSE(readRegionAtLevel(image, 0, 0, 10, 10, 1).rgba);
  ASSERT_TRUE(image.open(testsupport::writePatternSid(dir, "p.sid", 64, 64, 3)));
  // Armed after the open, so it strikes the next read. The read after that succeeds: an ordinary
  // failed decode does not shut the reader as a decoder fault does.
  lti_test::failNextReads(1);
  EXPECT_FALSE(readRegionAtLevel(image, 0, 0, 10, 10, 1).rgba);
  EXPECT_TRUE(readRegionAtLevel(image, 0, 0, 10, 10, 1).rgba);
}

}  // namespace
