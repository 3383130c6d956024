// Area-averaging reduction of plot tiles, against a plain reference.
#include "plot/box_downsample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each output pixel straight from its definition: the spans in double
// arithmetic, the mean of every pixel in them.
std::vector<std::uint8_t> reference(const std::vector<std::uint8_t>& src, int sw, int sh, int dw, int dh) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * dh * 4);
  for (int i = 0; i < dh; ++i)
    for (int j = 0; j < dw; ++j) {
      // Spans start rounded down and end rounded up, so neighbours can share pixels. From 10
      // columns to 3 the step is 3.33, and the spans are 0 to 4, 3 to 7 and 6 to 10, ends
      // excluded.
      const int x0 = static_cast<int>(static_cast<double>(sw) / dw * j);
      // The cap at sw keeps a product rounded slightly upwards from reaching past the row, and the
      // minimum of x0 + 1 keeps the span from being empty, so n below is not zero.
      const int x1 = std::max(x0 + 1, std::min(static_cast<int>(std::ceil(static_cast<double>(sw) / dw * (j + 1))), sw));
      const int y0 = static_cast<int>(static_cast<double>(sh) / dh * i);
      const int y1 = std::max(y0 + 1, std::min(static_cast<int>(std::ceil(static_cast<double>(sh) / dh * (i + 1))), sh));
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0, n = 0;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x, ++n) sum += src[(static_cast<std::size_t>(y) * sw + x) * 4 + c];
        // Adding half the count rounds to nearest, halves upwards: a sum of 7 over 4 pixels gives
        // (7 + 2) / 4 = 2, a sum of 5 gives 1.
        out[(static_cast<std::size_t>(i) * dw + j) * 4 + c] = static_cast<std::uint8_t>((sum + n / 2) / n);
      }
    }
  return out;
}

std::vector<std::uint8_t> noise(int w, int h) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  // A fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat after short periods.
    p = static_cast<std::uint8_t>(state >> 24);
  }
  return pixels;
}

// Source width and height, then those of the destination.
struct Size {
  int sw, sh, dw, dh;
};

class BoxDownsample : public ::testing::TestWithParam<Size> {};

TEST_P(BoxDownsample, MatchesThePlainAverage) {
  const Size s = GetParam();
  const auto src = noise(s.sw, s.sh);
  // Prefilled so that an output pixel left unwritten shows up as a mismatch, unless its average
  // happens to be 0xCD.
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(s.dw) * s.dh * 4, 0xCD);
  boxDownsample(src.data(), s.sw, s.sh, dst.data(), s.dw, s.dh);
  // Compared byte for byte with no tolerance, so boxDownsample has to choose the same spans and
  // round the same way as the reference.
  EXPECT_EQ(dst, reference(src, s.sw, s.sh, s.dw, s.dh));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoxDownsample,
                         ::testing::Values(Size{8, 8, 4, 4},       // whole factor 2
                                           Size{10, 6, 3, 2},      // spans that overlap
                                           Size{13, 7, 4, 3},      // 0.3 of a tile
                                           Size{101, 53, 100, 52}, // one pixel less
                                           Size{50, 40, 1, 1},     // everything into one pixel
                                           Size{7, 300, 2, 11}),   // tall
                         [](const testing::TestParamInfo<Size>& info) {
                           // Test names may hold only letters, digits and underscores, hence forms
                           // such as 8x8to4x4.
                           const Size s = info.param;
                           return std::to_string(s.sw) + "x" + std::to_string(s.sh) + "to" + std::to_string(s.dw) +
                                  "x" + std::to_string(s.dh);
                         });

TEST(BoxDownsampleBounds, LeavesTheDestinationAloneWhenItIsNotSmaller) {
  const auto src = noise(4, 4);
  std::vector<std::uint8_t> dst(4 * 4 * 4, 0xCD);
  // The height would halve but the width stays at 4; one side that does not shrink is enough for
  // the call to write nothing.
  boxDownsample(src.data(), 4, 4, dst.data(), 4, 2);
  // A destination without columns must also return before any span is divided by its width.
  boxDownsample(src.data(), 4, 4, dst.data(), 0, 2);
  EXPECT_EQ(dst, std::vector<std::uint8_t>(dst.size(), 0xCD));
}

}  // namespace
