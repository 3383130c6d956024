// The row operations of bilinear resampling, portable and, where the
// processor has AVX2, with 256-bit vectors. Both forms do the same IEEE
// double operations in the same order, so they give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Where one output position samples along one axis: two source indices and
// their weights (1 - f and f). Thread safety: a plain value.
struct BilinearTap {
  std::size_t near = 0;  // lower source index
  std::size_t far = 0;   // upper source index, clamped to the last
  double wNear = 1.0;    // 1 - f
  double wFar = 0.0;     // f
};

// One set of row operations. Rows of doubles hold 4 per pixel in the source's
// channel order (R, G, B, A); output rows are bytes in B, G, R, A order.
// Thread safety: the operations keep no state and run on any thread at once.
struct BilinearRowOps {
  // Per tap, from a row of source pixels: P(near) x wNear + P(far) x wFar.
  void (*interpolate)(const std::uint8_t* rgba, const BilinearTap* taps, std::size_t count, double* row);
  // Per pixel: top x wTop + bottom x wBottom, rounded half up, stored as BGRA.
  void (*blend)(const double* top, const double* bottom, double wTop, double wBottom, std::size_t pixels,
                std::uint8_t* bgra);
  // Per pixel: row rounded half up, stored as BGRA.
  void (*round)(const double* row, std::size_t pixels, std::uint8_t* bgra);
};

const BilinearRowOps& portableRowOps();
// The AVX2 form, or null when this processor (or build) lacks it.
const BilinearRowOps* vectorRowOps();
// The fastest form this processor runs.
const BilinearRowOps& fastestRowOps();
