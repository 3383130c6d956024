// Small .sid files made in a test's private folder.
#pragma once

#include "sidfile/sid_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A w x h image of `bands` 8-bit bands whose sample at (x, y, band) is pattern8(x, y, band).
inline std::uint8_t pattern8(int x, int y, int band) { return static_cast<std::uint8_t>(x * 3 + y * 5 + band * 70); }

inline std::vector<std::uint8_t> patternPixels8(int w, int h, int bands) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * h * bands);
  size_t i = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int b = 0; b < bands; ++b) pixels[i++] = pattern8(x, y, b);
  return pixels;
}

// Writes a stored image and returns its wide path; fails the test on error.
inline std::wstring writeSid(const TempDir& dir, const std::string& name, const sidfile::ImageSpec& spec,
                             const void* pixels) {
  std::string error;
  const std::string path = dir.file(name);
  EXPECT_TRUE(sidfile::writeStored(path, spec, pixels, &error)) << error;
  return dir.wfile(name);
}

inline sidfile::ImageSpec spec8(int w, int h, int bands) {
  sidfile::ImageSpec spec;
  spec.width = w;
  spec.height = h;
  spec.bands = static_cast<std::uint16_t>(bands);
  spec.dataType = LTI_DATATYPE_UINT8;
  return spec;
}

// An 8-bit image with the pattern above.
inline std::wstring writePatternSid(const TempDir& dir, const std::string& name, int w, int h, int bands) {
  const auto pixels = patternPixels8(w, h, bands);
  return writeSid(dir, name, spec8(w, h, bands), pixels.data());
}

// A procedural image (a few bytes on disk, any size).
inline std::wstring writeProceduralSid(const TempDir& dir, const std::string& name, int w, int h,
                                       const std::string& pattern = "gradient", int bands = 3) {
  sidfile::ImageSpec spec = spec8(w, h, bands);
  std::string error;
  EXPECT_TRUE(sidfile::writeProcedural(dir.file(name), spec, pattern, &error)) << error;
  return dir.wfile(name);
}

}  // namespace testsupport
