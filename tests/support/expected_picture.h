// A picture a test expects, built rectangle by rectangle, and the check of a
// written PNG against it (values may differ by one from rounding).
#pragma once

#include "atil/host_image_loader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace testsupport {

using Colour = std::array<double, 3>;  // R, G, B

// `over` with opacity `alpha` (0..1) on `under`.
inline Colour mix(const Colour& over, const Colour& under, double alpha) {
  return {over[0] * alpha + under[0] * (1 - alpha), over[1] * alpha + under[1] * (1 - alpha),
          over[2] * alpha + under[2] * (1 - alpha)};
}

// Thread-safety: one test thread.
struct ExpectedPicture {
  ExpectedPicture(int w, int h, Colour fill) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}
  // Columns x0..x1-1, rows y0..y1-1.
  void rect(int x0, int y0, int x1, int y1, const Colour& c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) at(x, y) = c;
  }
  // The outermost pixels of the rectangle.
  void ring(int x0, int y0, int x1, int y1, const Colour& c) {
    rect(x0, y0, x1, y0 + 1, c);
    rect(x0, y1 - 1, x1, y1, c);
    rect(x0, y0, x0 + 1, y1, c);
    rect(x1 - 1, y0, x1, y1, c);
  }
  Colour& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }

  int width, height;           // pixels
  std::vector<Colour> pixels;  // rows top to bottom
};

inline void expectPicture(const std::string& path, ExpectedPicture& expected) {
  atil_host::HostImage image;
  ASSERT_EQ(atil_host::loadHostImage({std::wstring(path.begin(), path.end())}, image), atil_host::LoadStatus::kOk)
      << path;
  ASSERT_EQ(image.width, expected.width);
  ASSERT_EQ(image.height, expected.height);
  ASSERT_EQ(image.model, atil_host::PixelModel::kRgba32);
  int wrong = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int k = 0; k < 3; ++k) {
        double want = expected.at(x, y)[static_cast<std::size_t>(k)];
        int got = image.row(y)[x * 4 + k];
        if (std::fabs(got - want) > 1.0 && wrong++ < 8)
          ADD_FAILURE() << path << " pixel (" << x << ", " << y << ") channel " << k << ": " << got << ", expected "
                        << want;
      }
  EXPECT_EQ(wrong, 0) << "pixels that differ in " << path;
}

}  // namespace testsupport
