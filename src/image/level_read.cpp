#include "image/level_read.h"

#include "image/box_reduce.h"
#include "image/mrsid_image.h"
#include "image/scene_decode.h"

#include "lti_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

namespace {

// What a read at a level decodes, and how it reduces it.
struct LevelReadPlan {
  bool valid = false;            // the read meets the image and fits in memory
  double mag = 0;                // the power of two read
  int k = 0;                     // mag = 2^-k
  int decodeK = 0;               // the decoder's level: 2^-decodeK
  std::int64_t factor = 1;       // reduction from the decoder's level to mag
  std::int64_t dx = 0, dy = 0;   // first decoded pixel on the decoder's level
  std::int64_t dw = 0, dh = 0;   // decoded pixels on the decoder's level
  std::int64_t firstX = 0;       // first column at mag
  std::int64_t firstY = 0;       // first row at mag
  std::int32_t width = 0;        // result columns at mag
  std::int32_t height = 0;       // result rows at mag

  // The bytes of the decoded pixels (RGBA).
  std::uint64_t decodedBytes() const {
    return static_cast<std::uint64_t>(dw) * static_cast<std::uint64_t>(dh) * 4;
  }
};

LevelReadPlan planLevelRead(const MrSIDImage& image, std::int64_t col, std::int64_t row, std::int64_t width,
                            std::int64_t height, double mag) {
  LevelReadPlan plan;
  if (!image.m_reader || image.m_width < 1 || image.m_height < 1) return plan;
  plan.mag = powerOfTwoAtOrBelow(mag);
  std::frexp(plan.mag, &plan.k);
  plan.k = 1 - plan.k;  // m = 2^-k

  // The finest level at or below m that the decoder keeps; coarser ones are
  // made here by area averaging.
  const double minMag = std::clamp(image.m_minMagnification, std::ldexp(1.0, -kDeepestExponent), 1.0);
  int minExp = 0;
  const double fraction = std::frexp(minMag, &minExp);  // minMag = fraction 2^minExp
  const int coarsestK = fraction == 0.5 ? 1 - minExp : -minExp;
  plan.decodeK = std::clamp(coarsestK, 0, plan.k);
  const int reduceShift = plan.k - plan.decodeK;
  if (reduceShift > 30) return plan;  // a reduction factor beyond int32: no level is that fine

  const AxisSpan x = spanAtLevel(col, width, image.m_width, plan.k);
  const AxisSpan y = spanAtLevel(row, height, image.m_height, plan.k);
  if (x.count < 1 || y.count < 1) return plan;

  // The same span on the decoded level, aligned to whole reduced pixels.
  plan.factor = std::int64_t{1} << reduceShift;
  const std::int64_t decodedLevelW = (image.m_width + (std::int64_t{1} << plan.decodeK) - 1) >> plan.decodeK;
  const std::int64_t decodedLevelH = (image.m_height + (std::int64_t{1} << plan.decodeK) - 1) >> plan.decodeK;
  plan.dx = x.first * plan.factor;
  plan.dy = y.first * plan.factor;
  plan.dw = std::min(x.count * plan.factor, decodedLevelW - plan.dx);
  plan.dh = std::min(y.count * plan.factor, decodedLevelH - plan.dy);
  if (plan.dw < 1 || plan.dh < 1 || plan.dw > INT32_MAX || plan.dh > INT32_MAX) return plan;
  if (plan.decodedBytes() > SIZE_MAX) return plan;
  plan.firstX = x.first;
  plan.firstY = y.first;
  // A reduction's edge pixels average only what they hold: ceil(d / factor).
  plan.width = static_cast<std::int32_t>((plan.dw + plan.factor - 1) / plan.factor);
  plan.height = static_cast<std::int32_t>((plan.dh + plan.factor - 1) / plan.factor);
  plan.valid = true;
  return plan;
}

// Decodes the plan's scene on the decoder's level into `rgba`, rows `rowBytes` apart.
bool decodePlanned(MrSIDImage& image, const LevelReadPlan& plan, std::uint8_t* rgba, std::size_t rowBytes) {
  const LizardTech::LTIScene scene(static_cast<double>(plan.dx), static_cast<double>(plan.dy),
                                   static_cast<double>(plan.dw), static_cast<double>(plan.dh),
                                   std::ldexp(1.0, -plan.decodeK));
  return decodeScene(image, scene, static_cast<std::int32_t>(plan.dw), static_cast<std::int32_t>(plan.dh), rgba,
                     rowBytes);
}

// The plan's pixels decoded into a buffer of their own and reduced to its level.
LevelPixels readPlanned(MrSIDImage& image, const LevelReadPlan& plan) {
  LevelPixels result;
  if (!plan.valid) return result;
  try {
    std::unique_ptr<std::uint8_t[]> decoded(
        new (std::nothrow) std::uint8_t[static_cast<std::size_t>(plan.decodedBytes())]);
    if (!decoded) return result;
    if (!decodePlanned(image, plan, decoded.get(), 0)) return result;
    std::int32_t w = static_cast<std::int32_t>(plan.dw), h = static_cast<std::int32_t>(plan.dh);
    if (plan.factor > 1) {
      decoded = boxReduceRgba(decoded.get(), w, h, static_cast<std::int32_t>(plan.factor), &w, &h);
      if (!decoded) return result;
    }
    result.rgba = std::move(decoded);
    result.width = w;
    result.height = h;
    result.mag = plan.mag;
    result.sourceX = plan.firstX << plan.k;
    result.sourceY = plan.firstY << plan.k;
  } catch (const std::bad_alloc&) {
    return LevelPixels{};
  }
  return result;
}

}  // namespace

LevelPixels readRegionAtLevel(MrSIDImage& image, std::int64_t col, std::int64_t row, std::int64_t width,
                              std::int64_t height, double mag) {
  return readPlanned(image, planLevelRead(image, col, row, width, height, mag));
}

bool readRegionAtLevelInto(MrSIDImage& image, std::int64_t col, std::int64_t row, std::int64_t width,
                           std::int64_t height, double mag, const RgbaRows& into) {
  const LevelReadPlan plan = planLevelRead(image, col, row, width, height, mag);
  if (!plan.valid || into.rgba == nullptr || plan.width != into.width || plan.height != into.height ||
      into.rowBytes < static_cast<std::size_t>(into.width) * 4)
    return false;
  // A level the decoder keeps is decoded straight into the caller's rows.
  if (plan.factor == 1) {
    try {
      return decodePlanned(image, plan, into.rgba, into.rowBytes);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  const LevelPixels reduced = readPlanned(image, plan);
  if (!reduced.rgba || reduced.width != into.width || reduced.height != into.height) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(into.width) * 4;
  for (std::int32_t r = 0; r < into.height; ++r)
    std::memcpy(into.rgba + static_cast<std::size_t>(r) * into.rowBytes,
                reduced.rgba.get() + static_cast<std::size_t>(r) * rowBytes, rowBytes);
  return true;
}
