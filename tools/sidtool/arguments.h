// Strict parsing of sidtool's numeric arguments: the whole text must be the number.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sidtool {

// Each throws UsageError naming `what` when the text is not a number of its kind.
double parseDouble(const std::string& text, const char* what);
std::int64_t parseInteger(const std::string& text, const char* what);
// "WxH", both positive.
std::array<std::int64_t, 2> parseSize(const std::string& text);
// Six comma-separated numbers.
std::array<double, 6> parseGeo(const std::string& text);

}  // namespace sidtool
