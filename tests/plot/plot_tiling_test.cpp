// Cutting plot requests into tiles, the decode magnification of a tile and
// the tiles' file names: pure computations.
#include "plot/plot_tiling.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A tile as the tests state it: source rectangle and bitmap size.
using Box = std::tuple<int, int, int, int, int, int>;

std::vector<Box> boxes(const std::vector<PlotTile>& tiles) {
  std::vector<Box> result;
  for (const PlotTile& t : tiles) result.emplace_back(t.x, t.y, t.width, t.height, t.outWidth, t.outHeight);
  return result;
}

struct TilingCase {
  const char* name;
  PlotSourceRect rect;
  double magnification;
  int imageWidth;
  int imageHeight;
  std::vector<Box> tiles;  // x, y, width, height, outWidth, outHeight
};

class PlotTiling : public ::testing::TestWithParam<TilingCase> {};

TEST_P(PlotTiling, CutsTheRequestRowByRow) {
  const TilingCase& c = GetParam();
  EXPECT_EQ(boxes(planPlotTiles(c.rect, c.magnification, c.imageWidth, c.imageHeight)), c.tiles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotTiling,
    ::testing::Values(
        // Steps of 4096 with 4 pixels of overlap except at the last column and row.
        TilingCase{"WholeImageAtFullResolution", {0, 0, 10000, 5000}, 1.0, 10000, 5000,
                   {Box{0, 0, 4100, 4100, 4100, 4100}, Box{4096, 0, 4100, 4100, 4100, 4100},
                    Box{8192, 0, 1808, 4100, 1808, 4100}, Box{0, 4096, 4100, 904, 4100, 904},
                    Box{4096, 4096, 4100, 904, 4100, 904}, Box{8192, 4096, 1808, 904, 1808, 904}}},
        // Step 16384 and overlap 16: a tile of 16400 source pixels is 4100 output pixels.
        TilingCase{"QuarterMagnification", {0, 0, 20000, 100}, 0.25, 20000, 100,
                   {Box{0, 0, 16400, 100, 4100, 25}, Box{16384, 0, 3616, 100, 904, 25}}},
        // The overlap stops at the image's edge.
        TilingCase{"OverlapClippedAtTheImage", {100, 0, 4100, 10}, 1.0, 4200, 10,
                   {Box{100, 0, 4100, 10, 4100, 10}, Box{4196, 0, 4, 10, 4, 10}}},
        // Above 1 counts as 1.
        TilingCase{"MagnificationAboveOne", {0, 0, 10, 10}, 3.0, 10, 10, {Box{0, 0, 10, 10, 10, 10}}},
        // A request reaching past the image is clipped to it.
        TilingCase{"ClippedToTheImage", {-50, -20, 200, 100}, 1.0, 120, 60, {Box{0, 0, 120, 60, 120, 60}}},
        TilingCase{"OutsideTheImage", {500, 0, 10, 10}, 1.0, 100, 100, {}},
        TilingCase{"EmptyRequest", {0, 0, 0, 10}, 1.0, 100, 100, {}},
        TilingCase{"ZeroMagnification", {0, 0, 10, 10}, 0.0, 100, 100, {}},
        TilingCase{"NaNMagnification", {0, 0, 10, 10}, std::nan(""), 100, 100, {}},
        // Tiny magnifications: the step 4096 / e would overflow 32 bits.
        TilingCase{"TinyMagnification", {0, 0, 400000, 400000}, 1e-9, 400000, 400000,
                   {Box{0, 0, 400000, 400000, 1, 1}}},
        TilingCase{"SmallestDouble", {0, 0, 5, 5}, 5e-324, 5, 5, {Box{0, 0, 5, 5, 1, 1}}},
        // Offsets near 2^31 on the widest image stay inside it.
        TilingCase{"WidestImage", {INT_MAX - 5000, 0, 5000, 8}, 1.0, INT_MAX, 8,
                   {Box{INT_MAX - 5000, 0, 4100, 8, 4100, 8}, Box{INT_MAX - 904, 0, 904, 8, 904, 8}}},
        TilingCase{"RequestPastTheWidestImage", {INT_MAX - 10, 0, INT_MAX, 8}, 1.0, INT_MAX, 8,
                   {Box{INT_MAX - 10, 0, 10, 8, 10, 8}}}),
    [](const testing::TestParamInfo<TilingCase>& info) { return std::string(info.param.name); });

TEST(PlotTileStep, IsComputedInSixtyFourBitsAndBounded) {
  EXPECT_EQ(plotTileStep(1.0).step, 4096);
  EXPECT_EQ(plotTileStep(1.0).overlap, 4);
  EXPECT_EQ(plotTileStep(0.25).step, 16384);
  EXPECT_EQ(plotTileStep(0.25).overlap, 16);
  EXPECT_EQ(plotTileStep(0.3).step, 13653);
  EXPECT_EQ(plotTileStep(0.3).overlap, 14);
  EXPECT_EQ(plotTileStep(1.0 / 1048576).step, std::int64_t{1} << 31) << "2^32 clamped to 2^31";
  EXPECT_EQ(plotTileStep(1.0 / 1048576).overlap, std::int64_t{1} << 22) << "beyond int32's reach no longer";
  EXPECT_EQ(plotTileStep(0.0).step, std::int64_t{1} << 31);
}

struct DecodeCase {
  const char* name;
  double magnification;
  double decodeMagnification;
};

class PlotDecodeMagnification : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PlotDecodeMagnification, IsTheSmallestPowerOfTwoNotBelowTheMagnification) {
  PlotTile tile;
  tile.magnification = GetParam().magnification;
  EXPECT_EQ(plotDecodeMagnification(tile), GetParam().decodeMagnification);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotDecodeMagnification,
    ::testing::Values(DecodeCase{"FullResolution", 1.0, 1.0},
                      DecodeCase{"ExactlyHalf", 0.5, 0.5},
                      DecodeCase{"ThreeTenths", 0.3, 0.5},
                      DecodeCase{"JustAboveAQuarter", 0.2501, 0.5},
                      DecodeCase{"AHairAboveAQuarterCountsAsAQuarter", 0.25 * (1 + 1e-8), 0.25},
                      // 1/256 of 400000 is a bitmap of 1563 = ceil(1562.5), and the 1/256 level has 1563 pixels.
                      DecodeCase{"OneIn256", 1.0 / 256, 1.0 / 256},
                      DecodeCase{"Tiny", 1e-300, std::ldexp(1.0, -60)},
                      DecodeCase{"AboveOne", 4.0, 1.0}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(PlotTileFileName, NamesTheProcessAndTheTileOrNothingWhenCut) {
  EXPECT_EQ(plotTileFileName(L"/tmp/veltrane-1000/", 4242, 17), L"/tmp/veltrane-1000/MrSIDPlot_4242_17.bmp");
  // "MrSIDPlot_4242_17.bmp" is 21 characters; a path has at most 259 and its NUL.
  const std::wstring fits(259 - 21, L'a');
  EXPECT_EQ(plotTileFileName(fits, 4242, 17).size(), 259u);
  EXPECT_EQ(plotTileFileName(fits + L"a", 4242, 17), L"") << "one character too long: no name";
  EXPECT_EQ(plotTileFileName(std::wstring(300, L'a'), 4242, 17), L"");
}

}  // namespace
