// Band planes to RGBA for every band layout and sample type.
#include "image/mrsid_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Little-endian bytes of a sample value of the given size or float kind.
std::vector<std::uint8_t> sampleBytes(double v, int bytes, int dataType) {
  std::vector<std::uint8_t> out(static_cast<size_t>(bytes));
  if (dataType == 7 && bytes == 4) {
    float f = static_cast<float>(v);
    std::memcpy(out.data(), &f, 4);
  } else if (dataType == 8 && bytes == 8) {
    std::memcpy(out.data(), &v, 8);
  } else {
    // Two's complement for negative integers.
    auto u = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    for (int k = 0; k < bytes; ++k) out[static_cast<size_t>(k)] = static_cast<std::uint8_t>(u >> (8 * k));
  }
  return out;
}

// Converts a single pixel whose band j holds samples[j].
Pixel convertOne(const std::vector<double>& samples, int bytes, int dataType, const std::vector<double>& min = {},
                 const std::vector<double>& max = {}) {
  std::vector<std::vector<std::uint8_t>> planes;
  std::vector<const std::uint8_t*> pointers;
  for (double v : samples) planes.push_back(sampleBytes(v, bytes, dataType));
  for (auto& p : planes) pointers.push_back(p.data());
  Pixel px{};
  bandsToRgba(pointers.data(), static_cast<std::uint16_t>(samples.size()), static_cast<std::uint8_t>(bytes), 1, 1,
              px.data(), dataType, min.empty() ? nullptr : min.data(), max.empty() ? nullptr : max.data());
  return px;
}

struct Case {
  const char* name;
  std::vector<double> samples;
  int bytes;
  int dataType;
  std::vector<double> min, max;
  Pixel expected;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Case kCases[] = {
    // 8-bit layouts; a range is ignored for three and four bands.
    {"grey8", {77}, 1, 1, {}, {}, {77, 77, 77, 255}},
    {"grey8RangeIgnoredAsUnscaled", {77}, 1, 1, {0}, {100}, {77, 77, 77, 255}},
    {"greyAlpha8", {10, 200}, 1, 1, {}, {}, {10, 10, 10, 200}},
    {"rgb8", {1, 2, 3}, 1, 1, {}, {}, {1, 2, 3, 255}},
    {"rgb8WithRange", {1, 2, 3}, 1, 1, {0, 0, 0}, {10, 10, 10}, {1, 2, 3, 255}},
    {"rgba8", {1, 2, 3, 4}, 1, 1, {}, {}, {1, 2, 3, 4}},
    {"fiveBands8UsesFirstFour", {1, 2, 3, 4, 5}, 1, 1, {}, {}, {1, 2, 3, 4}},
    // 16-bit without a range: the high byte.
    {"grey16HighByte", {600}, 2, 3, {}, {}, {2, 2, 2, 255}},
    {"greyAlpha16NoRangeAlphaOpaque", {0x1234, 0xABCD}, 2, 3, {}, {}, {0x12, 0x12, 0x12, 255}},
    {"rgb16HighBytes", {0x0100, 0x0200, 0x0300}, 2, 3, {}, {}, {1, 2, 3, 255}},
    {"rgba16HighBytes", {0x0100, 0x0200, 0x0300, 0x0400}, 2, 3, {}, {}, {1, 2, 3, 4}},
    // 16-bit with a range: scaled, clamped, rounded half up.
    {"grey16Scaled", {600}, 2, 3, {100}, {1100}, {128, 128, 128, 255}},
    {"grey16BelowRange", {50}, 2, 3, {100}, {1100}, {0, 0, 0, 255}},
    {"grey16AboveRange", {5000}, 2, 3, {100}, {1100}, {255, 255, 255, 255}},
    {"greyAlpha16Scaled", {100, 1100}, 2, 3, {100, 100}, {1100, 1100}, {0, 0, 0, 255}},
    {"rgb16Scaled", {0, 510, 1020}, 2, 3, {0, 0, 0}, {1020, 1020, 1020}, {0, 128, 255, 255}},
    // 32-bit unsigned with a range; 64-bit integer samples use their first four bytes.
    {"uint32Scaled", {3000000000.0}, 4, 5, {0}, {4294967295.0}, {178, 178, 178, 255}},
    {"eightByteIntegerUsesLowFour", {4294967296.0 + 255}, 8, 0, {0}, {255}, {255, 255, 255, 255}},
    // Signed types are sign extended and scaled over their signed range;
    // the same bits as an unsigned type stay unsigned.
    {"sint16Negative", {-1000}, 2, 4, {-2000}, {2000}, {64, 64, 64, 255}},
    {"sint16MostNegative", {-32768}, 2, 4, {-32768}, {32767}, {0, 0, 0, 255}},
    {"sint16Positive", {1500}, 2, 4, {-2000}, {2000}, {223, 223, 223, 255}},
    {"sint16BelowRange", {-3000}, 2, 4, {-2000}, {2000}, {0, 0, 0, 255}},
    {"uint16SameBitsAsMinus1000", {64536}, 2, 3, {0}, {65535}, {251, 251, 251, 255}},
    {"sint32Negative", {-1000000}, 4, 6, {-2000000}, {0}, {128, 128, 128, 255}},
    {"sint32RgbMixed", {-5, 0, 5}, 4, 6, {-5, -5, -5}, {5, 5, 5}, {0, 128, 255, 255}},
    {"uint32Large", {4294967295.0}, 4, 5, {0}, {4294967295.0}, {255, 255, 255, 255}},
    // Floats: scaled; NaN and infinity become the band's minimum.
    {"float32Scaled", {0.5}, 4, 7, {0}, {1}, {128, 128, 128, 255}},
    {"float32NegativeRange", {-5}, 4, 7, {-10}, {0}, {128, 128, 128, 255}},
    {"float32NaNIsMin", {kNaN}, 4, 7, {-1}, {1}, {0, 0, 0, 255}},
    {"float64InfIsMin", {kInf}, 8, 8, {0}, {1}, {0, 0, 0, 255}},
    {"float64Scaled", {0.25}, 8, 8, {0}, {1}, {64, 64, 64, 255}},
    // Floats without a range: the most significant byte of the stored sample.
    {"float32NoRangeTopByte", {1.0}, 4, 7, {}, {}, {0x3F, 0x3F, 0x3F, 255}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BandConversion : public ::testing::TestWithParam<Case> {};

TEST_P(BandConversion, ConvertsOnePixel) {
  const Case& c = GetParam();
  EXPECT_EQ(convertOne(c.samples, c.bytes, c.dataType, c.min, c.max), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BandConversion, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows are packed top down and each pixel takes its own samples, in every path.
TEST(BandConversionImage, KeepsPixelOrderInEveryPath) {
  constexpr std::uint32_t w = 3, h = 2;
  for (int bytes : {1, 2}) {
    for (bool ranged : {false, true}) {
      std::vector<std::uint8_t> plane(w * h * static_cast<size_t>(bytes));
      for (size_t i = 0; i < w * h; ++i) plane[i * static_cast<size_t>(bytes) + static_cast<size_t>(bytes) - 1] =
          static_cast<std::uint8_t>(10 * i);
      const std::uint8_t* planes[] = {plane.data()};
      const double min[] = {0}, max[] = {bytes == 1 ? 255.0 : 65535.0};
      std::vector<std::uint8_t> rgba(w * h * 4);
      bandsToRgba(planes, 1, static_cast<std::uint8_t>(bytes), w, h, rgba.data(), bytes == 1 ? 1 : 3,
                  ranged ? min : nullptr, ranged ? max : nullptr);
      for (size_t i = 0; i < w * h; ++i) {
        SCOPED_TRACE(testing::Message() << "bytes=" << bytes << " ranged=" << ranged << " pixel " << i);
        // 16-bit scaled: (10i * 256) * 255 / 65535 rounds to 10i.
        EXPECT_EQ(rgba[4 * i], 10 * i);
        EXPECT_EQ(rgba[4 * i + 3], 255);
      }
    }
  }
}

// Converted into rows further apart than a row (the rows of a larger
// picture), each path gives each row's pixels as it does end to end, and
// leaves the bytes between the rows alone.
struct RowsCase {
  const char* name;
  std::uint16_t bands;
  std::uint8_t bytes;
  int dataType;
  bool ranged;
  std::uint32_t width, height;
};

const RowsCase kRowsCases[] = {
    {"rgb8", 3, 1, 1, false, 37, 5},
    {"rgba8", 4, 1, 1, false, 37, 5},
    {"greyAlpha8", 2, 1, 1, false, 37, 5},
    {"grey16Unscaled", 1, 2, 3, false, 37, 5},
    {"grey16ScaledPerSample", 1, 2, 3, true, 37, 5},
    {"rgb16ScaledThroughATable", 3, 2, 3, true, 300, 250},  // above the table threshold
    {"float32Scaled", 1, 4, 7, true, 5000, 3},              // rows longer than a chunk
    {"noBands", 0, 1, 1, false, 9, 4},
};
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class BandConversionRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(BandConversionRows, FillEachRowAsEndToEndAndNothingBetween) {
  const RowsCase& c = GetParam();
  const std::size_t pixels = static_cast<std::size_t>(c.width) * c.height;
  std::vector<std::vector<std::uint8_t>> planes(std::max<std::uint16_t>(c.bands, 1),
                                                std::vector<std::uint8_t>(pixels * c.bytes));
  for (std::size_t b = 0; b < planes.size(); ++b)
    for (std::size_t k = 0; k < planes[b].size(); ++k) planes[b][k] = static_cast<std::uint8_t>(k * 31 + b * 7 + k / 97);
  if (c.dataType == 7)  // finite floats in the range, and a NaN
    for (std::size_t i = 0; i < pixels; ++i) {
      const float f = i == 3 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(i % 1000) - 20.5f;
      std::memcpy(planes[0].data() + 4 * i, &f, 4);
    }
  std::vector<const std::uint8_t*> pointers;
  for (const auto& plane : planes) pointers.push_back(plane.data());
  const std::vector<double> min(4, c.dataType == 7 ? -10.0 : 300.0), max(4, c.dataType == 7 ? 900.0 : 60000.0);
  const double* lo = c.ranged ? min.data() : nullptr;
  const double* hi = c.ranged ? max.data() : nullptr;

  std::vector<std::uint8_t> packed(pixels * 4);
  bandsToRgba(pointers.data(), c.bands, c.bytes, c.width, c.height, packed.data(), c.dataType, lo, hi);
  const std::size_t rowBytes = static_cast<std::size_t>(c.width) * 4, apart = rowBytes + 12;
  std::vector<std::uint8_t> rows(apart * c.height, 0xA5);
  bandsToRgbaRows(pointers.data(), c.bands, c.bytes, c.width, c.height, rows.data(), apart, c.dataType, lo, hi);
  for (std::uint32_t r = 0; r < c.height; ++r) {
    EXPECT_EQ(0, std::memcmp(rows.data() + r * apart, packed.data() + r * rowBytes, rowBytes)) << "row " << r;
    EXPECT_EQ(std::vector<std::uint8_t>(rows.begin() + static_cast<std::ptrdiff_t>(r * apart + rowBytes),
                                        rows.begin() + static_cast<std::ptrdiff_t>((r + 1) * apart)),
              std::vector<std::uint8_t>(12, 0xA5))
        << "after row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, BandConversionRows, ::testing::ValuesIn(kRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A large 16-bit image is scaled through a table; it must match the per-sample rule exactly.
class LargeSixteenBit : public ::testing::TestWithParam<int> {};

TEST_P(LargeSixteenBit, ImageMatchesPerSampleRule) {
  const int dataType = GetParam();
  const bool isSigned = dataType == 4;
  constexpr std::uint32_t w = 512, h = 256;  // above the table threshold
  std::vector<std::uint8_t> plane(w * h * 2);
  for (size_t i = 0; i < w * h; ++i) {
    auto v = static_cast<std::uint16_t>((i * 7919) & 0xFFFF);
    plane[2 * i] = static_cast<std::uint8_t>(v);
    plane[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  const std::uint8_t* planes[] = {plane.data()};
  const double min[] = {isSigned ? -20000.0 : 1000.0}, max[] = {isSigned ? 30000.0 : 51000.0};
  std::vector<std::uint8_t> rgba(w * h * 4);
  bandsToRgba(planes, 1, 2, w, h, rgba.data(), dataType, min, max);
  for (size_t i = 0; i < w * h; ++i) {
    const auto bits = static_cast<std::uint16_t>(plane[2 * i] | (plane[2 * i + 1] << 8));
    const double v = isSigned ? static_cast<std::int16_t>(bits) : bits;
    const Pixel one = convertOne({v}, 2, dataType, {min[0]}, {max[0]});
    ASSERT_EQ(rgba[4 * i], one[0]) << "sample " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Types, LargeSixteenBit, ::testing::Values(3, 4),
                         [](const auto& info) { return info.param == 4 ? std::string("sint16") : std::string("uint16"); });

}  // namespace
