/*
 * Bilinear sampling works on fractional positions and leaves storage to rgbaAt, which hides row
 * direction and channel order from the blend.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>

namespace render {

std::array<std::uint8_t, 4> PictureView::rgbaAt(int x, int y) const {
  int stored = bottomUp ? height - 1 - y : y;
  // Widened to size_t before multiplying, so a large picture's offset doesn't overflow int.
  const std::uint8_t* p = bytes + (static_cast<std::size_t>(stored) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) * 4;
  if (order == ChannelOrder::kBgra) return {p[2], p[1], p[0], p[3]};
  return {p[0], p[1], p[2], p[3]};
}

std::array<std::uint8_t, 4> sampleBilinear(const PictureView& picture, double sx, double sy) {
  // Pixel centres sit at half coordinates: in a picture 4 wide, sx 2.25 becomes tx 1.75, mixing
  // columns 1 and 2 with fx 0.75. The clamp needs a width of at least 1.
  double tx = std::clamp(sx - 0.5, 0.0, static_cast<double>(picture.width - 1));
  double ty = std::clamp(sy - 0.5, 0.0, static_cast<double>(picture.height - 1));
  int x0 = static_cast<int>(tx), y0 = static_cast<int>(ty);
  int x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
  double fx = tx - x0, fy = ty - y0;
  auto a = picture.rgbaAt(x0, y0), b = picture.rgbaAt(x1, y0), c = picture.rgbaAt(x0, y1), d = picture.rgbaAt(x1, y1);
  std::array<std::uint8_t, 4> out{};
  for (int k = 0; k < 4; ++k) {
    double top = a[k] * (1 - fx) + b[k] * fx;
    double bottom = c[k] * (1 - fx) + d[k] * fx;
    out[k] = static_cast<std::uint8_t>(top * (1 - fy) + bottom * fy + 0.5);
  }
  return out;
}

}  // namespace render
