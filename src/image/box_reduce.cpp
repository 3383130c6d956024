/*
 * Averages blocks by adding source rows into per-column channel sums and dividing once a band of
 * up to `factor` rows is complete. Beyond the result it needs just one output row of sums. The
 * output sizes are written only on success, so a caller that gets null must not read them.
 */
#include "image/box_reduce.h"

#include <algorithm>
#include <new>
#include <vector>

std::unique_ptr<std::uint8_t[]> boxReduceRgba(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                                              std::int32_t factor, std::int32_t* outWidth, std::int32_t* outHeight) {
  if (rgba == nullptr || width < 1 || height < 1 || factor < 1) return nullptr;
  // Rounds up, so a partial block at the edge still gets a pixel: width 10 and factor 4 give 13 /
  // 4 = 3. The sum is taken in 64 bits because width + factor - 1 can pass the int32 range.
  const std::int32_t w = static_cast<std::int32_t>((static_cast<std::int64_t>(width) + factor - 1) / factor);
  const std::int32_t h = static_cast<std::int32_t>((static_cast<std::int64_t>(height) + factor - 1) / factor);
  const std::size_t outBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  std::unique_ptr<std::uint8_t[]> out(new (std::nothrow) std::uint8_t[outBytes]);
  if (!out) return nullptr;

  // One output row's channel sums, filled source row by source row so that
  // the source is read once, in order.
  std::vector<std::uint64_t> sums;
  try {
    sums.resize(static_cast<std::size_t>(w) * 4);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (std::int32_t oy = 0; oy < h; ++oy) {
    std::fill(sums.begin(), sums.end(), std::uint64_t{0});
    const std::int32_t y0 = oy * factor;
    const std::int32_t y1 = std::min(height, y0 + factor);
    for (std::int32_t y = y0; y < y1; ++y) {
      const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
      for (std::int32_t x = 0; x < width; ++x) {
        std::uint64_t* sum = &sums[static_cast<std::size_t>(x / factor) * 4];
        const std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
        sum[0] += px[0];
        sum[1] += px[1];
        sum[2] += px[2];
        sum[3] += px[3];
      }
    }
    std::uint8_t* dst = out.get() + static_cast<std::size_t>(oy) * static_cast<std::size_t>(w) * 4;
    for (std::int32_t ox = 0; ox < w; ++ox) {
      const std::int32_t x0 = ox * factor;
      // At least 1, since x0 lies below width: with width 10 and factor 4, the third column starts
      // at 8 and averages 2 source columns.
      const std::uint64_t count =
          static_cast<std::uint64_t>(std::min(width, x0 + factor) - x0) * static_cast<std::uint64_t>(y1 - y0);
      for (int c = 0; c < 4; ++c) {
        // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
        dst[ox * 4 + c] = static_cast<std::uint8_t>((sums[static_cast<std::size_t>(ox) * 4 + c] + count / 2) / count);
      }
    }
  }
  *outWidth = w;
  *outHeight = h;
  return out;
}
