// Command-line lines printed since the last clear, without the empty ones
// (every message begins with a newline).
#pragma once

#include "arx/arx_test_hooks.h"

#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::wstring> printedLines() {
  std::vector<std::wstring> lines;
  for (auto& line : arx_test::commandLineLines())
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
