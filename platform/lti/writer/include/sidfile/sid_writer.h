// Writes .sid files: stored pyramids from pixels or from a pattern, and
// procedural images. Used by sidtool and by tests to make fixtures.
// All functions are safe to call from several threads on different paths.
#pragma once

#include "lti/lti_dsdk.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sidfile {

struct GeoTransform {
  double x = 0, y = 0, xRes = 1, yRes = -1, xRot = 0, yRot = 0;  // upper-left pixel centre and steps
};

struct ImageSpec {
  int32_t width = 0, height = 0;                                 // full-resolution size
  uint16_t bands = 1;                                            // band count, 1..64
  LTIDataType dataType = LTI_DATATYPE_UINT8;  // sample type
  std::optional<GeoTransform> geo;         // nullopt: the neutral placement (x=0, y=height-1, xRes=1, yRes=-1)
  std::string wkt;                         // empty: none
  std::vector<double> rangeMin, rangeMax;  // empty: no dynamic range; else one per band, written as given
};

// pixels: band-interleaved by pixel, rows top down, little-endian samples,
// width*height*bands*bytesPerSample bytes. Returns false with a message on failure.
bool writeStored(const std::string& path, const ImageSpec& spec, const void* pixels, std::string* error);

// A procedural image: pattern names as in the docs. If spec.rangeMin is empty the pattern's own
// range is stored (for 16-bit and float types; none for 8-bit).
bool writeProcedural(const std::string& path, const ImageSpec& spec, const std::string& pattern, std::string* error);

// Renders a pattern into a stored pyramid (for benchmarks of real decoding), streaming by tile
// rows so memory stays bounded even for 16384 x 16384.
bool writeStoredPattern(const std::string& path, const ImageSpec& spec, const std::string& pattern,
                        std::string* error);

}  // namespace sidfile
