/*
 * Scales an RGBA image bilinearly, with columns and rows mapped independently. The column taps are
 * worked out once and reused for each output row, while a row's tap is computed as the row begins;
 * four source pixels are then blended, first across and then down.
 */
#include "codec/rgba_resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The two source samples an output position falls between, and the weight of the second.
struct Tap {
  int32_t first;   // index of the nearer-left (upper) sample
  int32_t second;  // index of the other sample (equal at the edges)
  float weight;    // weight of `second`, in [0, 1]
};

// With scale 2, offset 0 and size 4, output 0 lands at 0.5 * 2 - 0.5 = 0.5, giving samples 0 and 1
// at weight 0.5. Clamping before the floor keeps both indices inside the source, which needs size
// to be at least 1.
Tap tapFor(int32_t i, AxisMapping map, int32_t size) {
  double position = (i + 0.5) * map.scale + map.offset - 0.5;
  position = std::clamp(position, 0.0, static_cast<double>(size - 1));
  const auto first = static_cast<int32_t>(std::floor(position));
  const int32_t second = std::min(first + 1, size - 1);
  return {first, second, static_cast<float>(position - first)};
}

}  // namespace

void resampleRgba(const std::uint8_t* src, int32_t srcW, int32_t srcH, std::uint8_t* dst, int32_t dstW, int32_t dstH,
                  AxisMapping columns, AxisMapping rows) {
  std::vector<Tap> columnTaps(static_cast<size_t>(dstW));
  for (int32_t i = 0; i < dstW; ++i) columnTaps[static_cast<size_t>(i)] = tapFor(i, columns, srcW);
  const size_t srcStride = static_cast<size_t>(srcW) * 4;
  for (int32_t j = 0; j < dstH; ++j) {
    const Tap row = tapFor(j, rows, srcH);
    const std::uint8_t* upper = src + static_cast<size_t>(row.first) * srcStride;
    const std::uint8_t* lower = src + static_cast<size_t>(row.second) * srcStride;
    std::uint8_t* out = dst + static_cast<size_t>(j) * dstW * 4;
    for (int32_t i = 0; i < dstW; ++i) {
      const Tap& col = columnTaps[static_cast<size_t>(i)];
      const std::uint8_t* a = upper + 4 * col.first;
      const std::uint8_t* b = upper + 4 * col.second;
      const std::uint8_t* c = lower + 4 * col.first;
      const std::uint8_t* d = lower + 4 * col.second;
      for (int k = 0; k < 4; ++k) {
        const float top = a[k] + (b[k] - a[k]) * col.weight;
        const float bottom = c[k] + (d[k] - c[k]) * col.weight;
        // The blend stays within 0 to 255, so adding 0.5 before the truncating cast rounds to
        // nearest without overflow.
        out[4 * i + k] = static_cast<std::uint8_t>(top + (bottom - top) * row.weight + 0.5f);
      }
    }
  }
}
