/*
 * Turns two slider settings into a byte lookup table and runs the colour bytes of a pixel buffer
 * through it. Knot tables give base-2 exponents, which become the powers of two successive curves.
 * The costly maths runs once per table entry, not per pixel.
 */
#include "tiles/brightness_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace {

struct Knot {
  int setting;      // slider value
  double exponent;  // base-2 exponent of the curve's power at that value
};

constexpr Knot kBrightnessKnots[] = {{0, 6.0},    {10, 2.66},   {25, 1.26},   {50, 0.0},
                                     {75, -1.0},  {90, -1.69},  {99, -2.64},  {100, -8.0}};
constexpr Knot kContrastKnots[] = {{0, 4.6}, {10, 2.6}, {25, 1.2}, {50, 0.0}, {75, -1.0}, {90, -1.74}, {100, -8.0}};

// Piecewise linear through the knots, exact at each knot; `value` is in 0..100.
double exponentAt(std::span<const Knot> knots, int value) {
  if (value <= knots.front().setting) return knots.front().exponent;
  for (std::size_t k = 1; k < knots.size(); ++k) {
    const Knot& lo = knots[k - 1];
    const Knot& hi = knots[k];
    if (value == hi.setting) return hi.exponent;
    // Brightness 30 lies between knots 25 and 50: 5/25 x (0 - 1.26) + 1.26 = 1.008, a power of
    // about 2.
    if (value < hi.setting)
      return static_cast<double>(value - lo.setting) / (hi.setting - lo.setting) * (hi.exponent - lo.exponent) +
             lo.exponent;
  }
  return knots.back().exponent;
}

}  // namespace

ToneTable toneTable(std::int32_t brightness, std::int32_t contrast) {
  const int b = std::clamp<std::int32_t>(brightness, 0, 100);
  const int c = std::clamp<std::int32_t>(contrast, 0, 100);
  ToneTable table{};
  // The curve alone would not go flat here: byte 0 gives d = -1, which any power keeps at -1.
  if (c == 0) {
    table.fill(128);  // no contrast at all: flat mid-grey
    return table;
  }
  const double gammaB = std::exp2(exponentAt(kBrightnessKnots, b));
  const double gammaC = std::exp2(exponentAt(kContrastKnots, c));
  for (int n = 0; n < 256; ++n) {
    const double t = std::pow(n / 255.0, gammaB);
    const double d = std::clamp((t * 255.0 - 128.0) * 0.0078125, -1.0, 1.0);
    // pow of a negative base with a fractional exponent is NaN, so the magnitude is raised and the
    // sign restored.
    const double e = std::copysign(std::pow(std::fabs(d), gammaC), d);
    // At contrast 100, byte 255 reaches about 255.996; unclamped, adding 0.5 would wrap it to 0.
    const double w = std::clamp(e * 128.0 + 128.0, 0.0, 255.0);
    table[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(w + 0.5);
  }
  return table;
}

void applyBrightnessContrast(ComposedPixels& pixels, std::int32_t brightness, std::int32_t contrast) {
  if (pixels.empty() || isNeutralTone(brightness, contrast)) return;
  const ToneTable table = toneTable(brightness, contrast);
  const std::size_t whole = pixels.size() / 4 * 4;
  std::uint8_t* p = pixels.data();
  for (std::size_t i = 0; i < whole; i += 4) {
    p[i] = table[p[i]];
    p[i + 1] = table[p[i + 1]];
    p[i + 2] = table[p[i + 2]];
  }
}
