/*
 * Turns command-line text into numbers, sizes and placements, refusing text with leftover
 * characters. parseSize and parseGeo split their text and pass each piece to parseInteger or
 * parseDouble, whose UsageError says which value was wrong.
 */
#include "arguments.h"

#include "tool_error.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sidtool {

double parseDouble(const std::string& text, const char* what) {
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so a stale value would look like a
  // failure.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Empty text needs its own test, because end would equal the end of the text and the value would
  // be 0.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || std::isnan(value)) {
    throw UsageError(std::string(what) + " must be a number, not \"" + text + "\"");
  }
  return value;
}

std::int64_t parseInteger(const std::string& text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE) {
    throw UsageError(std::string(what) + " must be an integer, not \"" + text + "\"");
  }
  return value;
}

std::array<std::int64_t, 2> parseSize(const std::string& text) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) throw UsageError("--size must be WIDTHxHEIGHT, not \"" + text + "\"");
  const std::int64_t w = parseInteger(text.substr(0, x), "the width");
  // A second x, as in 640x480x2, stays in the height text and is refused there.
  const std::int64_t h = parseInteger(text.substr(x + 1), "the height");
  if (w < 1 || h < 1) throw UsageError("--size needs a positive width and height");
  return {w, h};
}

std::array<double, 6> parseGeo(const std::string& text) {
  std::array<double, 6> values{};
  size_t start = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t comma = text.find(',', start);
    const bool last = i + 1 == values.size();
    // A comma must follow each of the first five numbers and none the sixth, so five or seven
    // numbers fail here.
    if ((comma == std::string::npos) != last) throw UsageError("--geo takes six numbers X,Y,XRes,YRes,XRot,YRot");
    values[i] = parseDouble(text.substr(start, last ? std::string::npos : comma - start), "a --geo value");
    start = comma + 1;
  }
  return values;
}

}  // namespace sidtool
