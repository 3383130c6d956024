// A parameterised case named after what its parameter prints, for tables
// whose cases have no name of their own: "brightness 75 contrast 50: 64 -> 128"
// becomes brightness_75_contrast_50_64_to_128.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testsupport {

// Builds the name in one pass over the printed text, then cleans up its underscores. GoogleTest
// rejects duplicate names within a suite, so parameters must print differently even after
// punctuation is reduced.
struct PrintedName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    const std::string printed = testing::PrintToString(info.param);
    std::string name;
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const char c = printed[i];
      const bool digitNext = i + 1 < printed.size() && std::isdigit(static_cast<unsigned char>(printed[i + 1]));
      if (std::isalnum(static_cast<unsigned char>(c))) {
        name += c;
      } else if (c == '-' && i + 1 < printed.size() && printed[i + 1] == '>') {
        name += "_to_";
        ++i;
      } else if (c == '-' && digitNext) {
        // Keeps the sign, so "fade -5" becomes fade_minus5 and stays apart from fade_5.
        name += "minus";
      } else if (c == '.' && digitNext && !name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) {
        // A decimal point between digits becomes p: 0.5 gives 0p5.
        name += 'p';
      } else if (!name.empty() && name.back() != '_') {
        name += '_';
      }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    // "64 -> 128" has reached 64__to_128 here, as the space and the arrow each add an underscore;
    // runs shrink to one.
    std::string collapsed;
    for (const char c : name)
      if (c != '_' || collapsed.empty() || collapsed.back() != '_') collapsed += c;
    // Text without letters or digits can leave nothing, so the case index serves as the name.
    return collapsed.empty() ? std::to_string(info.index) : collapsed;
  }
};

}  // namespace testsupport
