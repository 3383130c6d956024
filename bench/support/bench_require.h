// Set-up of the benchmarks: a failure ends the program with a line saying
// what could not be set up.
#pragma once

#include "sidfile/sid_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace benchsupport {

inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
  std::exit(1);
}

// Writes a procedural side x side image of three 8-bit bands with rings.
inline void writeRingsImage(const std::string& path, std::int32_t side) {
  sidfile::ImageSpec spec;
  spec.width = side;
  spec.height = side;
  spec.bands = 3;
  std::string error;
  require(sidfile::writeProcedural(path, spec, "rings", &error), error.c_str());
}

}  // namespace benchsupport
