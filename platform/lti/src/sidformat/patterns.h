// The patterns of procedural images. A pattern is a pure function of the
// full-resolution position of a pixel's centre and the band, so it can be
// evaluated at any pyramid level without computing the levels above.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sidformat {

enum class Pattern { Gradient, Checker, Rings, Noise };

std::optional<Pattern> patternFromName(std::string_view name);
const char* patternName(Pattern pattern);

// The values a pattern's samples take for a sample type: the pattern's own
// dynamic range, the same for every band and every pattern.
struct ValueRange {
  double min;  // a pattern value of 0 maps here
  double max;  // a pattern value of 1 maps here
};
ValueRange patternValueRange(int dataType);

// What to render: a rectangle of level `level` of a width x height image.
struct PatternRequest {
  Pattern pattern;         // which pattern
  std::int32_t width;      // full-resolution image width
  std::int32_t height;     // full-resolution image height
  std::uint16_t bands;     // band count
  int dataType;            // LTIDataType code
  int level;               // pyramid level (0 = full resolution)
  std::int32_t x, y;       // upper-left pixel of the rectangle, in level pixels
  std::int32_t w, h;       // size of the rectangle
};

// Writes the rectangle band after band (each band w x h samples, rows packed,
// little-endian) into `out`, which holds w * h * bands * bytesPerSample bytes.
void renderPattern(const PatternRequest& request, std::uint8_t* out);

}  // namespace sidformat
