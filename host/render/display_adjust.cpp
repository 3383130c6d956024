/*
 * Builds the lookup table that applies brightness and contrast to a colour value, and converts a
 * fade into an opacity. Each slider setting is turned into a base-2 exponent by interpolation, and
 * two to that exponent is the power of the curve. Brightness is applied first, then contrast
 * around 128.
 */
#include "display_adjust.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace render {

namespace {

// A slider setting and the base-2 exponent of its curve's power there.
struct CurvePoint {
  int setting;
  double exponent;
};

constexpr CurvePoint kBrightnessCurve[] = {{0, 6.0},   {10, 2.66},  {25, 1.26},  {50, 0.0},
                                           {75, -1.0}, {90, -1.69}, {99, -2.64}, {100, -8.0}};
constexpr CurvePoint kContrastCurve[] = {{0, 4.6},   {10, 2.6},    {25, 1.2}, {50, 0.0},
                                         {75, -1.0}, {90, -1.74}, {100, -8.0}};

// Linear between the two points around `setting` (0..100), exact at each point.
template <std::size_t N>
double exponentAt(const CurvePoint (&curve)[N], int setting) {
  // Setting 30 on the brightness curve lies between 25 and 50: 5 / 25 x (0 - 1.26) + 1.26 = 1.008,
  // a power of about 2.
  if (setting <= curve[0].setting) return curve[0].exponent;
  for (std::size_t k = 1; k < N; ++k) {
    if (setting > curve[k].setting) continue;
    const CurvePoint& lo = curve[k - 1];
    const CurvePoint& hi = curve[k];
    if (setting == hi.setting) return hi.exponent;
    return static_cast<double>(setting - lo.setting) / (hi.setting - lo.setting) * (hi.exponent - lo.exponent) +
           lo.exponent;
  }
  return curve[N - 1].exponent;
}

}  // namespace

ToneTable toneTable(int brightness, int contrast) {
  brightness = std::clamp(brightness, 0, 100);
  contrast = std::clamp(contrast, 0, 100);
  ToneTable table{};
  // The curve's own power at 0, about 24, would still let the extremes through, so flat grey is
  // set directly.
  if (contrast == 0) {
    table.fill(128);
    return table;
  }
  const double gammaB = std::exp2(exponentAt(kBrightnessCurve, brightness));
  const double gammaC = std::exp2(exponentAt(kContrastCurve, contrast));
  for (int n = 0; n < 256; ++n) {
    const double lifted = std::pow(n / 255.0, gammaB) * 255.0;
    const double fromGrey = std::clamp((lifted - 128.0) / 128.0, -1.0, 1.0);
    // The power is taken of the magnitude and the sign put back, because a negative base with a
    // fractional power gives NaN.
    const double stretched = std::copysign(std::pow(std::fabs(fromGrey), gammaC), fromGrey);
    const double value = std::clamp(stretched * 128.0 + 128.0, 0.0, 255.0);
    table[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(value + 0.5);
  }
  return table;
}

bool isNeutralTone(int brightness, int contrast) { return brightness == 50 && contrast == 50; }

int fadeOpacity(int fade) {
  fade = std::clamp(fade, 0, 100);
  // Adding 50 rounds to nearest: fade 30 gives (17850 + 50) / 100 = 179.
  return (255 * (100 - fade) + 50) / 100;
}

}  // namespace render
