/*
 * Computes the samples of procedural images. renderPattern picks the sample type and hands over to
 * a render loop, which turns each pixel's centre into full-resolution coordinates, asks a
 * PatternFunction for a value and maps that value onto the type's range. No state outlives a call,
 * so rectangles can be rendered in any order and still fit together.
 */
#include "sidformat/patterns.h"

#include "sidformat/sample_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sidformat {

namespace {

// One pattern value in [0, 1] at full-resolution position (x, y) of band b.
// Immutable after construction; safe to share between threads.
class PatternFunction {
 public:
  // Cell and period scale with the longer side, with lower bounds that keep tiny images from
  // dividing by zero. The cell is cut to whole pixels: a side of 4100 gives a cell of 256 but a
  // period of 256.25.
  explicit PatternFunction(const PatternRequest& r)
      : m_pattern(r.pattern),
        m_width(r.width),
        m_height(r.height),
        m_bands(r.bands),
        m_cell(std::max<std::int32_t>(1, std::max(r.width, r.height) / 16)),
        m_period(std::max(2.0, std::max(r.width, r.height) / 16.0)) {}

  double operator()(double x, double y, int band) const {
    switch (m_pattern) {
      case Pattern::Gradient: {
        const double u = x / m_width, v = y / m_height;
        switch (band % 4) {
          case 0: return u;
          case 1: return v;
          case 2: return 0.5 * (u + v);
          default: return 1.0 - u;
        }
      }
      case Pattern::Checker: {
        const auto cx = static_cast<std::int64_t>(std::floor(x / m_cell));
        const auto cy = static_cast<std::int64_t>(std::floor(y / m_cell));
        // The parity of column plus row alternates the squares, and adding the band inverts odd
        // bands. With a cell of 256, (300.5, 10.5) gives 1 in band 0 and 0 in band 1.
        return static_cast<double>((cx + cy + band) & 1);
      }
      case Pattern::Rings: {
        const double r = std::hypot(x - 0.5 * m_width, y - 0.5 * m_height);
        const double phase = r / m_period + static_cast<double>(band) / m_bands;
        // A triangle wave over the phase's fraction: 0 gives 0, 0.5 gives 1 and 0.75 gives 0.5, so
        // rings have no hard edge.
        return 1.0 - std::fabs(2.0 * (phase - std::floor(phase)) - 1.0);
      }
      case Pattern::Noise: {
        // Hashes the integer position and band, so the noise is repeatable without a stored
        // generator state. Changing a constant changes the pixels of existing procedural images.
        std::uint64_t z = static_cast<std::uint64_t>(std::floor(x)) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint64_t>(std::floor(y)) * 0xD1B54A32D192ED03ull ^
                          static_cast<std::uint64_t>(band) * 0x8CB92BA72F3D8DD7ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // Keeps the top 53 bits, as many as a double holds exactly, giving a value from 0 up to
        // but excluding 1.
        return static_cast<double>(z >> 11) * 0x1.0p-53;
      }
    }
    return 0.0;
  }

 private:
  Pattern m_pattern;     // which function
  double m_width;        // image width, full resolution
  double m_height;       // image height, full resolution
  int m_bands;           // band count, for the rings' phase per band
  double m_cell;         // checker square side, full-resolution pixels
  double m_period;       // ring spacing, full-resolution pixels
};

template <class T>
void render(const PatternRequest& r, std::uint8_t* out) {
  const PatternFunction f(r);
  const ValueRange range = patternValueRange(r.dataType);
  const double span = range.max - range.min;
  const double scale = std::ldexp(1.0, r.level);  // full-resolution pixels per level pixel
  T* dst = reinterpret_cast<T*>(out);
  for (int b = 0; b < r.bands; ++b) {
    for (std::int32_t j = 0; j < r.h; ++j) {
      // Adding 0.5 before scaling hits the centre of the level pixel: at level 1, pixel 0 maps to
      // 1.0, the middle of full-resolution pixels 0 and 1.
      const double y = (r.y + j + 0.5) * scale;
      for (std::int32_t i = 0; i < r.w; ++i) {
        const double x = (r.x + i + 0.5) * scale;
        *dst++ = toSample<T>(range.min + f(x, y, b) * span);
      }
    }
  }
}

}  // namespace

// The match is exact and case-sensitive. A new pattern must be added to this list as well as to
// patternName, or its name is not found.
std::optional<Pattern> patternFromName(std::string_view name) {
  for (Pattern p : {Pattern::Gradient, Pattern::Checker, Pattern::Rings, Pattern::Noise}) {
    if (name == patternName(p)) return p;
  }
  return std::nullopt;
}

const char* patternName(Pattern pattern) {
  switch (pattern) {
    case Pattern::Gradient: return "gradient";
    case Pattern::Checker: return "checker";
    case Pattern::Rings: return "rings";
    case Pattern::Noise: return "noise";
  }
  return "";
}

ValueRange patternValueRange(int dataType) {
  // Floating-point types keep this range; integer types replace it with their full range.
  ValueRange range{0.0, 1000.0};
  visitSampleType(dataType, [&](auto sample) {
    using T = decltype(sample);
    if constexpr (std::is_integral_v<T>) {
      range = {static_cast<double>(std::numeric_limits<T>::min()), static_cast<double>(std::numeric_limits<T>::max())};
    }
  });
  return range;
}

void renderPattern(const PatternRequest& request, std::uint8_t* out) {
  visitSampleType(request.dataType, [&](auto sample) { render<decltype(sample)>(request, out); });
}

}  // namespace sidformat
