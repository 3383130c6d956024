// A picture to sample from: pixels in memory, in the host's or the
// drawables' layout, and bilinear sampling of it. Pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace render {

enum class ChannelOrder {
  kRgba,  // the host's copies of image files
  kBgra,  // the pictures drawables hand over
};

// Thread-safety: a view of memory owned elsewhere; reading only.
struct PictureView {
  const std::uint8_t* bytes = nullptr;        // width * height * 4 bytes
  int width = 0;                              // pixels in a row
  int height = 0;                             // rows
  ChannelOrder order = ChannelOrder::kRgba;   // byte order of a pixel
  bool bottomUp = false;                      // the first stored row is the lowest
  bool usable() const { return bytes != nullptr && width > 0 && height > 0; }
  // Pixel (x, y), y counted from the top, as R, G, B, A.
  std::array<std::uint8_t, 4> rgbaAt(int x, int y) const;
};

// The picture's colour at continuous point (sx, sy) (pixel (i, j) covers
// [i, i + 1) x [j, j + 1), rows from the top): the bilinear mix of the four
// nearest pixel centres, the edge pixels repeated beyond the centres of the
// outermost ones; each channel rounded to nearest. R, G, B, A.
std::array<std::uint8_t, 4> sampleBilinear(const PictureView& picture, double sx, double sy);

}  // namespace render
