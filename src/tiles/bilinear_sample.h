// One output pixel of bilinear resampling, computed in doubles exactly as the
// rule is written: along x in each of the two source rows, then between them
// along y, each channel rounded half away from zero. Every form of the row
// loop gives these bytes.
#pragma once

#include "tiles/bilinear_rows.h"

#include <cstdint>

// Round half away from zero for v >= 0. v - trunc(v) is exact in doubles, so
// unlike trunc(v + 0.5) this never rounds 0.5 - 2^-54 up.
inline std::uint8_t roundSampleToByte(double v) {
  const int whole = static_cast<int>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<double>(whole) >= 0.5 ? 1 : 0));
}

// Along x: P(near) x wNear + P(far) x wFar, for channel c of a row.
inline double interpolateAlong(const std::uint8_t* rgbaRow, const BilinearTap& x, int c) {
  return rgbaRow[x.near * 4 + static_cast<unsigned>(c)] * x.wNear + rgbaRow[x.far * 4 + static_cast<unsigned>(c)] * x.wFar;
}

// Along y, between the values interpolated in the near and the far row:
// top x wNear + bottom x wFar. With y.wFar 0 the bottom row adds exactly
// nothing: (1 - 0) x top + 0 x bottom is top.
inline double blendAlong(double top, double bottom, const BilinearTap& y) { return top * y.wNear + bottom * y.wFar; }

// Where source channel c (R, G, B, A) goes in a B, G, R, A pixel.
inline unsigned bgraByteOf(int c) { return c == 3 ? 3u : 2u - static_cast<unsigned>(c); }

// Channel c of the sample at column tap x between source rows `top` (y.near)
// and `bottom` (y.far).
inline std::uint8_t sampleChannel(const std::uint8_t* top, const std::uint8_t* bottom, const BilinearTap& x,
                                  const BilinearTap& y, int c) {
  return roundSampleToByte(blendAlong(interpolateAlong(top, x, c), interpolateAlong(bottom, x, c), y));
}

// The whole sample, stored as B, G, R, A.
inline void samplePixel(const std::uint8_t* top, const std::uint8_t* bottom, const BilinearTap& x,
                        const BilinearTap& y, std::uint8_t* bgra) {
  for (int c = 0; c < 4; ++c) bgra[bgraByteOf(c)] = sampleChannel(top, bottom, x, y, c);
}
