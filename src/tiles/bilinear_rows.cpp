#include "tiles/bilinear_rows.h"

#include "tiles/bilinear_sample.h"

#include <cstdint>
#include <vector>

// The double form may not fuse a multiply and an add: a fused multiply-add
// rounds once instead of twice and would change some results. This file is
// compiled with floating-point contraction off (see CMakeLists.txt), so that a
// build for a processor with FMA cannot fuse them either.

namespace {

// The two most recently interpolated source rows: neighbouring output rows
// share source rows, and each is interpolated along x once while in use.
// Thread safety: lives inside one resampling call, on its thread.
class DoubleRowPair {
 public:
  explicit DoubleRowPair(const BilinearResampling& job) : job(job), rows(2 * job.columnCount * 4) {}

  const double* row(std::size_t sourceRow, std::size_t keepRow) {
    for (int s = 0; s < 2; ++s)
      if (held[s] == sourceRow) return slot(s);
    const int s = held[0] == keepRow ? 1 : 0;
    const std::uint8_t* rgba = job.source.rgba + sourceRow * job.source.width * 4;
    double* out = slot(s);
    for (std::size_t j = 0; j < job.columnCount; ++j, out += 4)
      for (int c = 0; c < 4; ++c) out[c] = interpolateAlong(rgba, job.columns[j], c);
    held[s] = sourceRow;
    return slot(s);
  }

 private:
  double* slot(int s) { return rows.data() + static_cast<std::size_t>(s) * job.columnCount * 4; }

  const BilinearResampling& job;               // the source and its taps
  std::vector<double> rows;                    // two interpolated rows, back to back
  std::size_t held[2] = {SIZE_MAX, SIZE_MAX};  // source row in each slot; SIZE_MAX = none
};

void resamplePortable(const BilinearResampling& job, std::uint8_t* bgra) {
  const std::size_t rowBytes = job.columnCount * 4;
  DoubleRowPair pair(job);
  for (std::size_t i = 0; i < job.rowCount; ++i) {
    const BilinearTap& y = job.rows[i];
    std::uint8_t* dst = bgra + (job.rowCount - 1 - i) * rowBytes;
    const double* top = pair.row(y.near, y.far);
    // With weight 0 on the bottom row it is not needed (see blendAlong).
    const double* bottom = y.wFar == 0.0 ? top : pair.row(y.far, y.near);
    for (std::size_t j = 0; j < job.columnCount; ++j)
      for (int c = 0; c < 4; ++c) {
        const std::size_t at = j * 4 + static_cast<unsigned>(c);
        dst[j * 4 + bgraByteOf(c)] = roundSampleToByte(blendAlong(top[at], bottom[at], y));
      }
    mapBgraRow(dst, rowBytes, job.mapping);
  }
}

constexpr BilinearRowOps kPortable{resamplePortable};

}  // namespace

const BilinearRowOps& portableRowOps() { return kPortable; }

const BilinearRowOps* vectorRowOps() {
  const BilinearRowOps* wide = avx512RowOps();
  return wide != nullptr ? wide : avx2RowOps();
}

const BilinearRowOps& fastestRowOps() {
  const BilinearRowOps* vector = vectorRowOps();
  return vector != nullptr ? *vector : kPortable;
}
