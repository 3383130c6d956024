/*
 * Shrinks an RGBA picture by giving each output pixel the average of the block of source pixels it
 * covers. The column and row ranges of the blocks are worked out once by spans; boxDownsample then
 * sums vertically into a table per output row and horizontally from that table. Neighbouring
 * blocks may share a source column or row, which counts with full weight in both.
 */
#include "plot/box_downsample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// The source span [first, end) of each of `count` outputs over `extent` source pixels.
struct Span {
  std::int32_t first;
  std::int32_t end;
};

// With extent 5 and count 2 the ratio is 2.5, which gives [0, 3) and [2, 5).
std::vector<Span> spans(std::int32_t extent, std::int32_t count) {
  std::vector<Span> result(static_cast<std::size_t>(count));
  const double ratio = static_cast<double>(extent) / count;
  for (std::int32_t j = 0; j < count; ++j) {
    const auto first = static_cast<std::int32_t>(ratio * j);
    const auto ceilEnd = static_cast<std::int32_t>(std::ceil(ratio * (j + 1)));
    // The min keeps a rounded-up end inside the source; the max keeps the span at least one pixel
    // long, so the divisor n below is never zero.
    result[static_cast<std::size_t>(j)] = {first, std::max(first + 1, std::min(ceilEnd, extent))};
  }
  return result;
}

}  // namespace

void boxDownsample(const std::uint8_t* src, std::int32_t sw, std::int32_t sh, std::uint8_t* dst, std::int32_t dw,
                   std::int32_t dh) {
  if (src == nullptr || dst == nullptr || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || dw >= sw || dh >= sh) return;
  const std::vector<Span> columns = spans(sw, dw);
  const std::vector<Span> rows = spans(sh, dh);
  const std::size_t sourceStride = static_cast<std::size_t>(sw) * 4;

  // Per output row: the channel sums of every source column over the row's
  // source rows, then each output pixel sums its columns from those.
  std::vector<std::uint64_t> columnSums(sourceStride);
  for (std::int32_t i = 0; i < dh; ++i) {
    const Span r = rows[static_cast<std::size_t>(i)];
    std::fill(columnSums.begin(), columnSums.end(), std::uint64_t{0});
    for (std::int32_t y = r.first; y < r.end; ++y) {
      const std::uint8_t* line = src + static_cast<std::size_t>(y) * sourceStride;
      for (std::size_t k = 0; k < sourceStride; ++k) columnSums[k] += line[k];
    }
    std::uint8_t* out = dst + static_cast<std::size_t>(i) * static_cast<std::size_t>(dw) * 4;
    for (std::int32_t j = 0; j < dw; ++j) {
      const Span c = columns[static_cast<std::size_t>(j)];
      const std::uint64_t n = static_cast<std::uint64_t>(c.end - c.first) * static_cast<std::uint64_t>(r.end - r.first);
      for (int channel = 0; channel < 4; ++channel) {
        std::uint64_t sum = 0;
        for (std::int32_t x = c.first; x < c.end; ++x) sum += columnSums[static_cast<std::size_t>(x) * 4 + channel];
        // Adding n / 2 rounds to the nearest value: a sum of 7 over n = 2 gives (7 + 1) / 2 = 4.
        out[static_cast<std::size_t>(j) * 4 + channel] = static_cast<std::uint8_t>((sum + n / 2) / n);
      }
    }
  }
}
