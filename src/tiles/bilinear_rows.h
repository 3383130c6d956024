// The row loop of bilinear resampling, in two forms that give the same bytes:
// a portable one that computes every sample in doubles as the rule is
// written, and, where the processor has AVX2, a vector one that computes in
// single precision and recomputes in doubles every sample that single
// precision cannot settle, or whole rows where many are unsettled (those
// rows, and the blend of source rows, with AVX-512 where the processor has
// it; see bilinear_rows_avx2.cpp).
#pragma once

#include "tiles/bgra_mapping.h"

#include <cstddef>
#include <cstdint>

// Where one output position samples along one axis: two source indices and
// their weights (1 - f and f). Thread safety: a plain value.
struct BilinearTap {
  std::size_t near = 0;  // lower source index
  std::size_t far = 0;   // upper source index, clamped to the last
  double wNear = 1.0;    // 1 - f, exact: f is a multiple of 2^-53 in [0, 1)
  double wFar = 0.0;     // f
};

// The source picture: 4 bytes a pixel in R, G, B, A order, rows top to
// bottom, no padding. Thread safety: a plain view; the pixels are only read.
struct BilinearSource {
  const std::uint8_t* rgba = nullptr;
  std::size_t width = 0;
  std::size_t height = 0;
};

// Output row i (counted from the top) samples the source at rows[i] and each
// output column j at columns[j]; it is stored at bgra + (rowCount - 1 - i) x
// columnCount x 4 (bottom row first) in B, G, R, A order, each channel
// rounded half away from zero, and then `mapping` is applied to it. Taps
// index inside the source.
struct BilinearResampling {
  BilinearSource source;
  const BilinearTap* columns = nullptr;
  std::size_t columnCount = 0;
  const BilinearTap* rows = nullptr;
  std::size_t rowCount = 0;
  BgraMapping mapping;
};

// One form of the row loop. Thread safety: a form keeps no state between
// calls and runs on any number of threads at once.
struct BilinearRowOps {
  void (*resample)(const BilinearResampling& job, std::uint8_t* bgra);
};

const BilinearRowOps& portableRowOps();
// The AVX2 form, or null when this processor (or build) lacks it.
const BilinearRowOps* avx2RowOps();
// The AVX2 form with its rows in doubles done two pixels a vector and its
// source rows blended sixteen channels a vector in AVX-512, or null when this
// processor (or build) lacks AVX-512.
const BilinearRowOps* avx512RowOps();
// The fastest vector form, or null when there is none.
const BilinearRowOps* vectorRowOps();
// The fastest form this processor runs.
const BilinearRowOps& fastestRowOps();
