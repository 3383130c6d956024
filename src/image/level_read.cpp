#include "image/level_read.h"

#include "image/box_reduce.h"
#include "image/mrsid_image.h"
#include "image/scene_decode.h"

#include "lti_scene.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kDeepestExponent = 60;  // 2^-60: far below any pyramid's coarsest level

// The decoded grid at magnification 2^-k along one axis: the first pixel and
// the count covering [start, start + length), clipped to the image's
// `extent` source pixels. Pixel i covers source [i 2^k, (i + 1) 2^k).
struct AxisSpan {
  std::int64_t first = 0;
  std::int64_t count = 0;
};

AxisSpan spanAtLevel(std::int64_t start, std::int64_t length, std::int64_t extent, int k) {
  const std::int64_t step = std::int64_t{1} << std::min(k, 62);
  const std::int64_t lo = std::clamp<std::int64_t>(start, 0, extent);
  const std::int64_t hi = std::clamp<std::int64_t>(start + std::max<std::int64_t>(length, 0), 0, extent);
  if (hi <= lo) return {};
  const std::int64_t first = lo / step;
  const std::int64_t end = (hi + step - 1) / step;
  return {first, end - first};
}

}  // namespace

double powerOfTwoAtOrBelow(double mag) {
  if (!(mag > 0) || mag >= 1) return 1.0;
  int exponent = 0;
  std::frexp(mag, &exponent);  // mag = f 2^exponent with f in [0.5, 1)
  return std::ldexp(1.0, std::max(exponent - 1, -kDeepestExponent));
}

LevelPixels readRegionAtLevel(MrSIDImage& image, std::int64_t col, std::int64_t row, std::int64_t width,
                              std::int64_t height, double mag) {
  LevelPixels result;
  if (!image.m_reader || image.m_width < 1 || image.m_height < 1) return result;
  const double m = powerOfTwoAtOrBelow(mag);
  int k = 0;
  std::frexp(m, &k);
  k = 1 - k;  // m = 2^-k

  // The finest level at or below m that the decoder keeps; coarser ones are
  // made here by area averaging.
  const double minMag = std::clamp(image.m_minMagnification, std::ldexp(1.0, -kDeepestExponent), 1.0);
  int minExp = 0;
  const double fraction = std::frexp(minMag, &minExp);  // minMag = fraction 2^minExp
  const int coarsestK = fraction == 0.5 ? 1 - minExp : -minExp;
  const int decodeK = std::clamp(coarsestK, 0, k);
  const int reduceShift = k - decodeK;
  if (reduceShift > 30) return result;  // a reduction factor beyond int32: no level is that fine

  const AxisSpan x = spanAtLevel(col, width, image.m_width, k);
  const AxisSpan y = spanAtLevel(row, height, image.m_height, k);
  if (x.count < 1 || y.count < 1) return result;

  // The same span on the decoded level, aligned to whole reduced pixels.
  const std::int64_t factor = std::int64_t{1} << reduceShift;
  const std::int64_t decodedLevelW = (image.m_width + (std::int64_t{1} << decodeK) - 1) >> decodeK;
  const std::int64_t decodedLevelH = (image.m_height + (std::int64_t{1} << decodeK) - 1) >> decodeK;
  const std::int64_t dx = x.first * factor, dy = y.first * factor;
  const std::int64_t dw = std::min(x.count * factor, decodedLevelW - dx);
  const std::int64_t dh = std::min(y.count * factor, decodedLevelH - dy);
  if (dw < 1 || dh < 1 || dw > INT32_MAX || dh > INT32_MAX) return result;
  const std::uint64_t bytes = static_cast<std::uint64_t>(dw) * static_cast<std::uint64_t>(dh) * 4;
  if (bytes > SIZE_MAX) return result;

  try {
    std::unique_ptr<std::uint8_t[]> decoded(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
    if (!decoded) return result;
    const double decodeMag = std::ldexp(1.0, -decodeK);
    const LizardTech::LTIScene scene(static_cast<double>(dx), static_cast<double>(dy), static_cast<double>(dw),
                                     static_cast<double>(dh), decodeMag);
    if (!decodeScene(image, scene, static_cast<std::int32_t>(dw), static_cast<std::int32_t>(dh), decoded.get()))
      return result;
    std::int32_t w = static_cast<std::int32_t>(dw), h = static_cast<std::int32_t>(dh);
    if (factor > 1) {
      decoded = boxReduceRgba(decoded.get(), w, h, static_cast<std::int32_t>(factor), &w, &h);
      if (!decoded) return result;
    }
    result.rgba = std::move(decoded);
    result.width = w;
    result.height = h;
    result.mag = m;
    result.sourceX = x.first << k;
    result.sourceY = y.first << k;
  } catch (const std::bad_alloc&) {
    return LevelPixels{};
  }
  return result;
}
