// The row operations of bilinear resampling, portable and, where the
// processor has them, with 256-bit (AVX2) or 512-bit (AVX-512) vectors.
// Every form does the same IEEE double operations in the same order, never
// fused into one multiply-add, so all give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where one output position samples along one axis: two source indices and
// their weights (1 - f and f). Thread safety: a plain value.
struct BilinearTap {
  std::size_t near = 0;  // lower source index
  std::size_t far = 0;   // upper source index, clamped to the last
  double wNear = 1.0;    // 1 - f
  double wFar = 0.0;     // f
};

// The x taps of every output column, also laid out for the vector forms:
// source byte offsets, weights repeated once per channel, and for each group
// of four columns whose pixels lie within a window of 16 source pixels, the
// window's start and the pixels' places in it.
// Thread safety: immutable once built.
struct BilinearColumns {
  // `sourceWidth` is the width of the source rows the taps index.
  BilinearColumns(std::vector<BilinearTap> columnTaps, std::size_t sourceWidth);
  std::size_t size() const { return taps.size(); }

  std::vector<BilinearTap> taps;         // one per output column
  std::vector<std::int32_t> nearBytes;   // per column: near x 4, the byte offset in a source row
  std::vector<std::int32_t> farBytes;    // per column: far x 4
  std::vector<double> nearWeights;       // per column: wNear four times, once per channel
  std::vector<double> farWeights;        // per column: wFar four times
  // Per group of four columns (the last whole group included): the byte
  // offset of its 16-pixel window in a source row, or -1 when its pixels do
  // not lie in one that fits the row; and 8 places in the window, the near
  // pixels of the four columns then their far pixels.
  std::vector<std::int32_t> windowBytes;
  std::vector<std::int32_t> windowPlaces;
};

// One set of row operations. Rows of doubles hold 4 per pixel in the source's
// channel order (R, G, B, A); output rows are bytes in B, G, R, A order.
// Thread safety: the operations keep no state and run on any thread at once.
struct BilinearRowOps {
  // Per column `first` to `first + count - 1` (`first` a multiple of 4),
  // from a row of source pixels: P(near) x wNear + P(far) x wFar, into
  // row[0 .. count x 4).
  void (*interpolate)(const std::uint8_t* rgba, const BilinearColumns& columns, std::size_t first, std::size_t count,
                      double* row);
  // Per pixel: top x wTop + bottom x wBottom, rounded half up, stored as BGRA.
  void (*blend)(const double* top, const double* bottom, double wTop, double wBottom, std::size_t pixels,
                std::uint8_t* bgra);
  // Per pixel: row rounded half up, stored as BGRA.
  void (*round)(const double* row, std::size_t pixels, std::uint8_t* bgra);
};

const BilinearRowOps& portableRowOps();
// The AVX2 form, or null when this processor (or build) lacks it.
const BilinearRowOps* vectorRowOps();
// The AVX-512 form, or null when this processor (or build) lacks it.
const BilinearRowOps* wideVectorRowOps();
// The fastest form this processor runs.
const BilinearRowOps& fastestRowOps();
