// Bilinear resampling of RGBA pixels (rows top down, no padding).
#pragma once

#include <cstdint>

// Where the output grid lies on the source: output pixel i's centre falls at
// source position (i + 0.5) * scale + offset, in source pixels from the left
// (or top) edge. Samples are taken at pixel centres and clamped at the edges.
struct AxisMapping {
  double scale = 1.0;   // source pixels per output pixel
  double offset = 0.0;  // source position of the output's left (top) edge
};

// Fills dst (dstW x dstH) from src (srcW x srcH, both at least 1 x 1).
// Throws std::bad_alloc only for its small per-column tables.
void resampleRgba(const std::uint8_t* src, int32_t srcW, int32_t srcH, std::uint8_t* dst, int32_t dstW, int32_t dstH,
                  AxisMapping columns, AxisMapping rows);
