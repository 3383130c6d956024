// Set-up checks of the benchmarks: a failure ends the program with a line
// saying what could not be set up.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace benchsupport {

inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
  std::exit(1);
}

}  // namespace benchsupport
