// Composition of decoded tiles into host pixels: resampling, brightness and
// contrast, fade, and their combination.
#include "printed_name.h"
#include "tiles/bgra_mapping.h"
#include "tiles/bilinear_rows.h"
#include "tiles/brightness_contrast.h"
#include "tiles/compose_tile.h"
#include "tiles/fade.h"
#include "tiles/resample_to_bgra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using OrvelleCore::CachedTile;
using Bytes = std::vector<std::uint8_t>;  // source pixels
using Pixels = ComposedPixels;           // composed pixels

CachedTile makeTile(std::int32_t width, std::int32_t height, Bytes rgba) {
  CachedTile tile;
  tile.pixels.assign(rgba.begin(), rgba.end());
  tile.width = width;
  tile.height = height;
  return tile;
}

CachedTile randomTile(std::int32_t width, std::int32_t height, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (auto& b : rgba) b = static_cast<std::uint8_t>(random());
  return makeTile(width, height, std::move(rgba));
}

// The bilinear rule written out plainly, one output byte at a time.
Pixels referenceResample(const CachedTile& t, int outW, int outH) {
  Pixels out(static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4);
  const double sx = static_cast<double>(t.width) / outW;
  const double sy = static_cast<double>(t.height) / outH;
  auto P = [&](int y, int x, int k) { return static_cast<double>(t.pixels[(static_cast<size_t>(y) * t.width + x) * 4 + k]); };
  for (int i = 0; i < outH; ++i) {
    double ty = std::max(0.0, (i + 0.5) * sy - 0.5);
    int y0 = std::min(t.height - 1, static_cast<int>(ty));
    int y1 = std::min(t.height - 1, y0 + 1);
    double fy = ty - y0;
    for (int j = 0; j < outW; ++j) {
      double tx = std::max(0.0, (j + 0.5) * sx - 0.5);
      int x0 = std::min(t.width - 1, static_cast<int>(tx));
      int x1 = std::min(t.width - 1, x0 + 1);
      double fx = tx - x0;
      std::uint8_t v[4];
      for (int k = 0; k < 4; ++k)
        v[k] = static_cast<std::uint8_t>(std::round((1 - fy) * (P(y0, x0, k) * (1 - fx) + P(y0, x1, k) * fx) +
                                                    fy * (P(y1, x0, k) * (1 - fx) + P(y1, x1, k) * fx)));
      std::uint8_t* o = &out[(static_cast<size_t>(outH - 1 - i) * outW + j) * 4];
      o[0] = v[2];
      o[1] = v[1];
      o[2] = v[0];
      o[3] = v[3];
    }
  }
  return out;
}

// --- resampleToBgra -------------------------------------------------------

struct ResampleCase {
  const char* name;
  std::int32_t width, height;
  Bytes rgba;
  std::int32_t outW, outH;
  Pixels bgra;
};
void PrintTo(const ResampleCase& c, std::ostream* os) { *os << c.name; }

class ResampleExamples : public testing::TestWithParam<ResampleCase> {};

TEST_P(ResampleExamples, GiveExactBytes) {
  const ResampleCase& c = GetParam();
  EXPECT_EQ(resampleToBgra(makeTile(c.width, c.height, c.rgba), c.outW, c.outH), c.bgra);
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, ResampleExamples,
    testing::Values(
        ResampleCase{"onePixelSpreadReordered", 1, 1, {10, 20, 30, 40}, 3, 2,
                     {30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40}},
        // Sampling points -0.25 (raised to 0), 0.25, 0.75, 1.25 (right neighbour clamped);
        // 12.5 rounds up to 13 and 37.5 to 38.
        ResampleCase{"twoPixelsToFour", 2, 1, {0, 0, 0, 255, 200, 100, 50, 255}, 4, 1,
                     {0, 0, 0, 255, 13, 25, 50, 255, 38, 75, 150, 255, 50, 100, 200, 255}},
        ResampleCase{"rowsFlipped", 1, 2, {255, 0, 0, 255, 0, 0, 255, 255}, 1, 2,
                     {255, 0, 0, 255, 0, 0, 255, 255}},
        ResampleCase{"sameSizeReordersAndFlips", 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 2, 2,
                     {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}},
        // Halving averages 2 x 2 blocks: (0 + 1 + 2 + 4) / 4 = 1.75 -> 2, alpha (7 + 8 + 9 + 10) / 4 = 8.5 -> 9.
        ResampleCase{"halvingAveragesBlocks", 2, 2, {0, 0, 0, 7, 1, 1, 1, 8, 2, 2, 2, 9, 4, 4, 4, 10}, 1, 1,
                     {2, 2, 2, 9}}),
    [](const testing::TestParamInfo<ResampleCase>& info) { return info.param.name; });

struct EmptyCase {
  const char* name;
  std::int32_t width, height;
  size_t bytes;
  std::int32_t outW, outH;
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class ResampleNothingToShow : public testing::TestWithParam<EmptyCase> {};

TEST_P(ResampleNothingToShow, GivesEmpty) {
  const EmptyCase& c = GetParam();
  const CachedTile tile = makeTile(c.width, c.height, Bytes(c.bytes, 7));
  EXPECT_TRUE(resampleToBgra(tile, c.outW, c.outH).empty());
  EXPECT_TRUE(composeTile(tile, c.outW, c.outH, 80, 20, 30).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, ResampleNothingToShow,
    testing::Values(EmptyCase{"pixelsOneByteShort", 2, 2, 15, 4, 4}, EmptyCase{"zeroWidth", 0, 2, 16, 4, 4},
                    EmptyCase{"zeroHeight", 2, 0, 16, 4, 4}, EmptyCase{"negativeWidth", -2, 2, 16, 4, 4},
                    EmptyCase{"zeroOutWidth", 2, 2, 16, 0, 4}, EmptyCase{"zeroOutHeight", 2, 2, 16, 4, 0},
                    EmptyCase{"negativeOutSize", 2, 2, 16, -4, -4},
                    // More bytes than any allocation can give: nothing to show rather than a throw.
                    EmptyCase{"outputTooLargeToAllocate", 1, 1, 4, std::numeric_limits<std::int32_t>::max(),
                              std::numeric_limits<std::int32_t>::max()}),
    [](const testing::TestParamInfo<EmptyCase>& info) { return info.param.name; });

TEST(Resample, ExtraTrailingBytesAreIgnored) {
  EXPECT_EQ(resampleToBgra(makeTile(1, 1, {1, 2, 3, 4, 99, 99}), 1, 1), (Pixels{3, 2, 1, 4}));
}

// The row operations in every form: the portable one everywhere, the vector
// ones where this processor has them.
struct OpsCase {
  const char* name;
  const BilinearRowOps* ops;
};
void PrintTo(const OpsCase& c, std::ostream* os) { *os << c.name; }

std::vector<OpsCase> rowOpsForms() {
  std::vector<OpsCase> forms{{"portable", &portableRowOps()}};
  if (avx2RowOps() != nullptr) forms.push_back({"vector", avx2RowOps()});
  if (avx512RowOps() != nullptr) forms.push_back({"vector512", avx512RowOps()});
  return forms;
}

struct SizeCase {
  std::int32_t width, height, outW, outH;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height << " to " << c.outW << "x" << c.outH; }

class ResampleMatchesRule : public testing::TestWithParam<std::tuple<SizeCase, OpsCase>> {};

std::string sizeCaseName(const testing::TestParamInfo<std::tuple<SizeCase, OpsCase>>& info) {
  const SizeCase& c = std::get<0>(info.param);
  return std::to_string(c.width) + "x" + std::to_string(c.height) + "to" + std::to_string(c.outW) + "x" +
         std::to_string(c.outH) + "_" + std::get<1>(info.param).name;
}

// Enlarging, reducing, mixed, one axis at its own size, ratios that put many
// sampling points on exact halves (ties), single rows and columns, and widths
// that leave a remainder after the vector form's groups of four pixels.
TEST_P(ResampleMatchesRule, ForEveryByte) {
  const SizeCase& c = std::get<0>(GetParam());
  const OpsCase& form = std::get<1>(GetParam());
  const CachedTile tile = randomTile(c.width, c.height, static_cast<std::uint32_t>(c.width * 131 + c.outH));
  EXPECT_EQ(resampleToBgra(tile, c.outW, c.outH, BgraMapping{}, *form.ops), referenceResample(tile, c.outW, c.outH));
}

INSTANTIATE_TEST_SUITE_P(Tiles, ResampleMatchesRule,
                         testing::Combine(testing::Values(SizeCase{5, 3, 7, 4}, SizeCase{7, 4, 5, 3},
                                                          SizeCase{4, 4, 8, 8}, SizeCase{8, 8, 4, 4},
                                                          SizeCase{3, 3, 1, 1}, SizeCase{16, 9, 16, 4},
                                                          SizeCase{9, 16, 4, 16}, SizeCase{1, 5, 3, 5},
                                                          SizeCase{10, 10, 3, 7}, SizeCase{3, 1, 10, 1},
                                                          SizeCase{64, 48, 160, 90}, SizeCase{97, 61, 40, 73}),
                                          testing::ValuesIn(rowOpsForms())),
                         sizeCaseName);

// Every output size from 1 to 80 in steps of 3 on both axes, from one odd
// tile: enlarging and reducing by every kind of ratio, against the plain rule.
TEST(ResampleForms, MatchThePlainRuleAtManyRatios) {
  const CachedTile tile = randomTile(37, 29, 4242);
  for (const OpsCase& form : rowOpsForms())
    for (int outW = 1; outW <= 80; outW += 3)
      for (int outH = 1; outH <= 80; outH += 3)
        ASSERT_EQ(resampleToBgra(tile, outW, outH, BgraMapping{}, *form.ops), referenceResample(tile, outW, outH))
            << form.name << " " << outW << "x" << outH;
}

// The rule with the taps given: one output pixel, as the rule writes it.
std::uint8_t plainSample(const CachedTile& t, const BilinearTap& x, const BilinearTap& y, int k) {
  auto P = [&](size_t row, size_t col) { return static_cast<double>(t.pixels[(row * static_cast<size_t>(t.width) + col) * 4 + static_cast<size_t>(k)]); };
  return static_cast<std::uint8_t>(std::round(y.wNear * (P(y.near, x.near) * x.wNear + P(y.near, x.far) * x.wFar) +
                                              y.wFar * (P(y.far, x.near) * x.wNear + P(y.far, x.far) * x.wFar)));
}

class RowRounding : public testing::TestWithParam<OpsCase> {};

// Weights set by hand so that samples fall on half-integers and a hair to
// either side of them: 0.5 +- 2^-53 on a 0/1 edge is 0.5 +- 2^-53, which
// rounds to 1 and 0 in doubles but is 0.5 in single precision; 2^-9 and
// 1 - 2^-30 are near halves on other bytes. Exact halves round up. 21
// columns: two groups of eight and a remainder.
TEST_P(RowRounding, SettlesHalvesAsTheDoubles) {
  // Two rows of three pixels; the channels hold different edges.
  const CachedTile tile = makeTile(3, 2, {0, 1, 255, 7,  1, 0, 254, 8,  2, 3, 0, 9,  //
                                          1, 0, 128, 8,  0, 1, 127, 7,  5, 6, 1, 0});
  const double fs[] = {0.0, 0.5, 0.25, 0x1p-9, 0.5 + 0x1p-53, 0.5 - 0x1p-53, 1.0 / 3, 1 - 0x1p-30, 0.75, 0.1, 0x1p-53};
  // As the taps of a picture have them: f a multiple of 2^-53, so that 1 - f is exact.
  auto tap = [](size_t near, size_t far, double f) {
    f = std::ldexp(std::round(std::ldexp(f, 53)), -53);
    return BilinearTap{near, far, 1.0 - f, f};
  };
  std::vector<BilinearTap> columns, rows;
  for (size_t j = 0; j < 21; ++j) columns.push_back(tap(j % 2, j % 2 + 1, fs[j % std::size(fs)]));
  for (double f : fs) rows.push_back(tap(0, 1, f));
  rows.push_back(tap(1, 1, 0.5));  // clamped at the bottom: both rows the same

  BilinearResampling job;
  job.source = {tile.pixels.data(), 3, 2};
  job.columns = columns.data();
  job.columnCount = columns.size();
  job.rows = rows.data();
  job.rowCount = rows.size();
  Pixels out(columns.size() * rows.size() * 4);
  GetParam().ops->resample(job, out.data());
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < columns.size(); ++j)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out[((rows.size() - 1 - i) * columns.size() + j) * 4 + (k == 3 ? 3u : 2u - static_cast<size_t>(k))],
                  plainSample(tile, columns[j], rows[i], k))
            << "row " << i << " column " << j << " channel " << k;
}

INSTANTIATE_TEST_SUITE_P(Tiles, RowRounding, testing::ValuesIn(rowOpsForms()),
                         [](const testing::TestParamInfo<OpsCase>& info) { return info.param.name; });

// --- brightness and contrast ---------------------------------------------

// A 256-pixel ramp: pixel n is (n, n, n) with alpha 255 - n.
Pixels ramp() {
  Pixels p(256 * 4);
  for (int n = 0; n < 256; ++n) {
    p[n * 4 + 0] = p[n * 4 + 1] = p[n * 4 + 2] = static_cast<std::uint8_t>(n);
    p[n * 4 + 3] = static_cast<std::uint8_t>(255 - n);
  }
  return p;
}

Pixels adjustedRamp(int brightness, int contrast) {
  Pixels p = ramp();
  applyBrightnessContrast(p, brightness, contrast);
  return p;
}

struct ToneCase {
  int brightness, contrast, in, out;
};
void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << "brightness " << c.brightness << " contrast " << c.contrast << ": " << c.in << " -> " << c.out;
}

class ToneValues : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneValues, MapColourNotAlpha) {
  const ToneCase& c = GetParam();
  const Pixels p = adjustedRamp(c.brightness, c.contrast);
  const size_t at = static_cast<size_t>(c.in) * 4;
  EXPECT_EQ(p[at + 0], c.out);
  EXPECT_EQ(p[at + 1], c.out);
  EXPECT_EQ(p[at + 2], c.out);
  EXPECT_EQ(p[at + 3], 255 - c.in);
}

INSTANTIATE_TEST_SUITE_P(Tiles, ToneValues,
                         testing::Values(
                             // At knots.
                             ToneCase{75, 50, 0, 0}, ToneCase{75, 50, 64, 128}, ToneCase{75, 50, 128, 181},
                             ToneCase{75, 50, 255, 255}, ToneCase{50, 75, 64, 37}, ToneCase{50, 75, 128, 128},
                             ToneCase{50, 75, 192, 219}, ToneCase{50, 25, 255, 254},
                             // Between knots (interpolated exponents).
                             ToneCase{60, 50, 64, 89}, ToneCase{60, 50, 128, 151}, ToneCase{60, 50, 200, 212},
                             ToneCase{50, 60, 64, 52}, ToneCase{50, 60, 200, 211}, ToneCase{95, 40, 30, 147},
                             ToneCase{95, 40, 128, 209}, ToneCase{95, 40, 220, 244},
                             // No contrast: flat grey.
                             ToneCase{50, 0, 0, 128}, ToneCase{90, 0, 255, 128}, ToneCase{50, -7, 3, 128}),
                         testsupport::PrintedName());

TEST(BrightnessContrast, NeutralAndEmptyAreLeftAlone) {
  EXPECT_EQ(adjustedRamp(50, 50), ramp());
  Pixels none;
  applyBrightnessContrast(none, 80, 20);
  EXPECT_TRUE(none.empty());
}

TEST(BrightnessContrast, OutOfRangeActsAsNearestBound) {
  EXPECT_EQ(adjustedRamp(-20, 50), adjustedRamp(0, 50));
  EXPECT_EQ(adjustedRamp(150, 50), adjustedRamp(100, 50));
  EXPECT_EQ(adjustedRamp(50, 130), adjustedRamp(50, 100));
  EXPECT_EQ(adjustedRamp(-1, 101), adjustedRamp(0, 100));
  EXPECT_NE(adjustedRamp(0, 50), ramp());  // the bounds themselves do change the picture
}

// --- fade -------------------------------------------------------------------

struct FadeCase {
  int fade;
  int alpha;  // expected alpha of every pixel; -1 = as decoded
};
void PrintTo(const FadeCase& c, std::ostream* os) { *os << "fade " << c.fade; }

class FadeValues : public testing::TestWithParam<FadeCase> {};

TEST_P(FadeValues, SetAlphaOnly) {
  const FadeCase& c = GetParam();
  Pixels p = ramp();
  applyFade(p, c.fade);
  for (int n = 0; n < 256; ++n) {
    ASSERT_EQ(p[n * 4 + 0], n);
    ASSERT_EQ(p[n * 4 + 2], n);
    ASSERT_EQ(p[n * 4 + 3], c.alpha < 0 ? 255 - n : c.alpha) << "pixel " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Tiles, FadeValues,
                         testing::Values(FadeCase{1, 252}, FadeCase{50, 128}, FadeCase{99, 3}, FadeCase{100, 0},
                                         FadeCase{250, 0}, FadeCase{0, -1}, FadeCase{-5, -1}),
                         testsupport::PrintedName());

// --- composeTile ------------------------------------------------------------

// --- the vector form of the per-byte mapping --------------------------------

// Settings whose tables differ in kind (steep, flat grey, darkening, one
// curve alone), with fade or with alpha kept, and fade with no table.
struct RowMapCase {
  const char* name;
  std::int32_t brightness, contrast, fade;
};
void PrintTo(const RowMapCase& c, std::ostream* os) { *os << c.name; }

class VectorRowMap : public testing::TestWithParam<RowMapCase> {};

// Byte for byte the plain loop, over rows around the vector form's 64-byte
// steps (a pixel short, exact, a pixel over) and a long row in which every
// channel takes every value; the bytes after the row stay as they were.
TEST_P(VectorRowMap, EqualsThePlainLoop) {
  const BgraRowMap vector = vectorBgraRowMap();
  if (vector == nullptr) GTEST_SKIP() << "this processor has no AVX-512 byte permutes";
  const RowMapCase& c = GetParam();
  ToneTable tone{};
  const BgraMapping mapping = adjustmentMapping(c.brightness, c.contrast, c.fade, tone);
  std::mt19937 random(static_cast<std::uint32_t>(c.brightness * 101 + c.contrast * 7 + c.fade));
  for (std::size_t pixels : {1, 15, 16, 17, 31, 32, 33, 1000}) {
    Bytes row(pixels * 4 + 64);
    for (std::size_t k = 0; k < row.size(); ++k)  // pixel p's channels: p, p + 64, p + 128, p + 192, mixed
      row[k] = static_cast<std::uint8_t>(k / 4 + 64 * (k % 4) + (pixels < 1000 ? random() : 0));
    Bytes expected = row;
    mapBgraRow(expected.data(), pixels * 4, mapping);
    vector(row.data(), pixels * 4, mapping);
    EXPECT_EQ(row, expected) << pixels << " pixels";
  }
}

INSTANTIATE_TEST_SUITE_P(Tiles, VectorRowMap,
                         testing::Values(RowMapCase{"SteepWithFade", 70, 35, 40}, RowMapCase{"FlatGrey", 50, 0, 0},
                                         RowMapCase{"DarkerAlphaKept", 20, 80, 0},
                                         RowMapCase{"BrightnessAloneFullFade", 90, 50, 100},
                                         RowMapCase{"ContrastAloneFaintFade", 50, 99, 1},
                                         RowMapCase{"FadeAlone", 50, 50, 60}),
                         [](const testing::TestParamInfo<RowMapCase>& info) { return info.param.name; });

TEST(ComposeTile, AppliesToneAndFadeAfterResampling) {
  // The resampled example (0,0,0) (13,25,50) (38,75,150) (50,100,200) through
  // the brightness-75 table, with fade 50.
  const CachedTile tile = makeTile(2, 1, {0, 0, 0, 255, 200, 100, 50, 255});
  EXPECT_EQ(composeTile(tile, 4, 1, 75, 50, 50),
            (Pixels{0, 0, 0, 128, 58, 80, 113, 128, 98, 138, 196, 128, 113, 160, 226, 128}));
}

struct ComposeCase {
  std::int32_t width, height, outW, outH, brightness, contrast, fade;
};
void PrintTo(const ComposeCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " to " << c.outW << "x" << c.outH << " b" << c.brightness << " c" << c.contrast
      << " f" << c.fade;
}

class ComposeEqualsSteps : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeEqualsSteps, ResampleThenToneThenFade) {
  const ComposeCase& c = GetParam();
  const CachedTile tile = randomTile(c.width, c.height, static_cast<std::uint32_t>(c.brightness * 7 + c.fade));
  Pixels expected = referenceResample(tile, c.outW, c.outH);
  applyBrightnessContrast(expected, c.brightness, c.contrast);
  applyFade(expected, c.fade);
  EXPECT_EQ(composeTile(tile, c.outW, c.outH, c.brightness, c.contrast, c.fade), expected);
}

INSTANTIATE_TEST_SUITE_P(Tiles, ComposeEqualsSteps,
                         testing::Values(ComposeCase{13, 9, 13, 9, 50, 50, 0}, ComposeCase{13, 9, 13, 9, 70, 35, 20},
                                         ComposeCase{13, 9, 13, 9, 50, 50, 100}, ComposeCase{13, 9, 30, 21, 50, 50, 0},
                                         ComposeCase{13, 9, 30, 21, 20, 80, 0}, ComposeCase{40, 30, 17, 11, 50, 0, 60},
                                         ComposeCase{40, 30, 17, 11, 101, -3, -1}),
                         testsupport::PrintedName());

// Every row form, with brightness, contrast and fade folded into the pass,
// against the plain rule followed by the separate steps, byte for byte, on
// random tiles: screen-like ratios, exact halves and quarters (ties), one
// axis at its own size, and widths that leave remainders after every
// vector form's groups.
struct FormCase {
  const char* name;
  std::int32_t width, height, outW, outH, brightness, contrast, fade;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class FormsMatchPlainRule : public testing::TestWithParam<std::tuple<FormCase, OpsCase>> {};

TEST_P(FormsMatchPlainRule, WithToneAndFade) {
  const FormCase& c = std::get<0>(GetParam());
  const CachedTile tile = randomTile(c.width, c.height, static_cast<std::uint32_t>(c.outW * 977 + c.outH * 31 + c.fade));
  Pixels expected = referenceResample(tile, c.outW, c.outH);
  applyBrightnessContrast(expected, c.brightness, c.contrast);
  applyFade(expected, c.fade);

  ToneTable tone{};
  const BgraMapping mapping = adjustmentMapping(c.brightness, c.contrast, c.fade, tone);
  EXPECT_EQ(resampleToBgra(tile, c.outW, c.outH, mapping, *std::get<1>(GetParam()).ops), expected);
  EXPECT_EQ(composeTile(tile, c.outW, c.outH, c.brightness, c.contrast, c.fade), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, FormsMatchPlainRule,
    testing::Combine(testing::Values(FormCase{"ScreenRatioNeutral", 410, 410, 513, 289, 50, 50, 0},
                                     FormCase{"ScreenRatioAdjusted", 410, 410, 513, 289, 70, 35, 40},
                                     FormCase{"DoubledTies", 131, 67, 262, 134, 50, 50, 0},
                                     FormCase{"HalvedTies", 262, 134, 131, 67, 30, 80, 100},
                                     FormCase{"QuarterTies", 99, 41, 396, 164, 50, 50, 1},
                                     FormCase{"FourThirds", 300, 201, 400, 268, 90, 60, 0},
                                     // Many samples on halves in real numbers, settled in doubles.
                                     FormCase{"ThreeHalvesAdjusted", 100, 60, 150, 90, 70, 35, 40},
                                     // The same ratio over more rows than one run done in doubles,
                                     // alpha resampled, and a width that leaves a tail.
                                     FormCase{"ThreeHalvesToneAlone", 66, 60, 99, 90, 30, 80, 0},
                                     FormCase{"ReducedOddly", 517, 333, 203, 97, 50, 0, 0},
                                     FormCase{"OwnWidth", 203, 150, 203, 77, 10, 99, 50},
                                     FormCase{"OwnSizeAdjusted", 203, 77, 203, 77, 75, 25, 99},
                                     FormCase{"NarrowTails", 13, 9, 31, 23, 50, 50, 0}),
                     testing::ValuesIn(rowOpsForms())),
    [](const testing::TestParamInfo<std::tuple<FormCase, OpsCase>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
