/*
 * Finds which whole pixels of a picture lie inside a plane rectangle, and copies them out.
 * cropToPlane solves columns and rows separately through cellsInside; copyCrop checks the
 * resulting crop against the buffer before copying it row by row. An empty crop gives empty
 * pixels, so the two can be chained without a test between them.
 */
#include "tiles/picture_crop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Of `count` cells of `extent` from `low` to `high`, the first and the end
// of those lying inside [clipLow, clipHigh]. A cell that reaches past the
// clip by a rounding error still counts as inside.
void cellsInside(std::int32_t count, double low, double high, double clipLow, double clipHigh, std::int32_t& first,
                 std::int32_t& end) {
  first = end = 0;
  const double cell = (high - low) / count;
  // Refuses a reversed, zero-length or NaN span before anything is divided by it.
  if (!(cell > 0) || !std::isfinite(cell)) return;
  const double slack = 1e-9;
  // With 10 cells from 0 to 100 and a clip from 25 to 80, a is 3 and b is 8: cells 3 to 7 are
  // kept.
  const double a = std::ceil((clipLow - low) / cell - slack);
  const double b = std::floor((clipHigh - low) / cell + slack);
  // Clamped while still a double, since converting an infinite or out-of-range value to int32 is
  // undefined; clamp would let a NaN through, hence the test.
  const double lo = std::clamp(std::isnan(a) ? 0.0 : a, 0.0, static_cast<double>(count));
  const double hi = std::clamp(std::isnan(b) ? 0.0 : b, 0.0, static_cast<double>(count));
  if (!(hi > lo)) return;
  first = static_cast<std::int32_t>(lo);
  end = static_cast<std::int32_t>(hi);
}

}  // namespace

PictureCrop cropToPlane(std::int32_t width, std::int32_t height, const PlaneRect& picture, const PlaneRect& clip) {
  PictureCrop crop;
  if (width <= 0 || height <= 0) return crop;
  std::int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  cellsInside(width, picture.minU, picture.maxU, clip.minU, clip.maxU, c0, c1);
  cellsInside(height, picture.minV, picture.maxV, clip.minV, clip.maxV, r0, r1);
  if (c1 <= c0 || r1 <= r0) return crop;
  return {c0, r0, c1 - c0, r1 - r0};
}

ComposedPixels copyCrop(const ComposedPixels& pixels, std::int32_t width, const PictureCrop& crop) {
  ComposedPixels out;
  if (width <= 0 || crop.width <= 0 || crop.height <= 0 || crop.column < 0 || crop.row < 0 ||
      crop.column + crop.width > width)
    return out;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // The division rounds down, so a trailing partial row does not count.
  const std::size_t rows = pixels.size() / rowBytes;
  if (static_cast<std::size_t>(crop.row) + static_cast<std::size_t>(crop.height) > rows) return out;
  const std::size_t keptBytes = static_cast<std::size_t>(crop.width) * 4;
  try {
    out.resize(keptBytes * static_cast<std::size_t>(crop.height));
  } catch (const std::bad_alloc&) {
    return {};
  }
  for (std::int32_t r = 0; r < crop.height; ++r)
    std::memcpy(out.data() + keptBytes * static_cast<std::size_t>(r),
                pixels.data() + rowBytes * static_cast<std::size_t>(crop.row + r) + static_cast<std::size_t>(crop.column) * 4,
                keptBytes);
  return out;
}
