// The AVX2 form of the row loop: single precision, eight channels (two
// pixels) a vector, and every sample single precision cannot settle
// recomputed in doubles, so that the bytes are those of the rule in doubles.
//
// Single precision works the other way round: each output row first blends
// its two source rows along y (u = top + (bottom - top) x fy, over the source
// columns the row reads), then samples that blended row along x
// (s = u(near) + (u(far) - u(near)) x fx). In real numbers this is the rule's
// value v*, the bilinear mean with the taps' own (double) weights; blending
// contiguous source bytes first costs far less than a row of gathered
// samples.
//
// Why single precision settles most samples. The double rule's own result v
// differs from v* by less than 3 x 2^-45: its weights are exact (f is a
// multiple of 2^-53, so 1 - f is exact), and each of its six roundings is at
// most half an ulp of a value below 256. The single-precision value s
// differs from v* by less than 4 x 2^-16: each f rounded to a float is off by
// at most 2^-25, which on differences up to 255 costs at most 255 x 2^-25 per
// axis, and each of the (at most five) float roundings is at most 2^-17. So where s
// lies more than m = 2^-13 from every half-integer, s, v* and v lie on the
// same side of each, and s rounds as v does; a sample within m of one is
// recomputed in doubles. Those are not rare: a ratio of small integers puts
// samples exactly on halves in real numbers, where only the doubles' own
// roundings decide (about one channel in a hundred at 4/5 by 64/45, five at
// 2/3 by 2/3).
//
// Exact weights. Where a column's and a row's f are both multiples of 2^-8,
// every difference, product and sum fits a float's 24 bits (a byte's 8 bits,
// and 8 + 8 of the weights), so s = v* = v exactly and even a tie rounds
// right: those samples are never recomputed. This keeps the ratios that put
// most samples on exact halves (halving, doubling) at full speed.
//
// Rows in doubles. Where a row still leaves many samples to recompute (a
// sixth of its pixels or more, as at 2/3), the rows after it are computed
// wholly in doubles, four channels a vector, as the portable form does, and
// single precision is tried again after a run of them.
#include "tiles/bilinear_rows.h"

#include "tiles/bilinear_sample.h"
#include "tiles/cpu_features.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(VELTRANE_X86) && (defined(_M_X64) || defined(__x86_64__))
#define VELTRANE_HAVE_AVX2_ROWS 1
#include <immintrin.h>

#endif

#ifndef VELTRANE_HAVE_AVX2_ROWS

const BilinearRowOps* avx2RowOps() { return nullptr; }
const BilinearRowOps* avx512RowOps() { return nullptr; }

#else

namespace {

// Single precision fuses each multiply with its add: one rounding fewer
// keeps every bound below, and the rows in doubles are written with separate
// multiplies and adds, as the rule is.
#define AVX2 VELTRANE_TARGET("avx2,fma")

// |s - round(s)| at or above this: the sample is within 2^-13 of a half-integer.
constexpr float kUnsettled = 0.5f - 0x1p-13f;
// Pixels per vector step along x: four vectors of two pixels.
constexpr std::size_t kGroup = 8;
// Column offsets are held in 32 bits.
constexpr std::size_t kWidestSource = std::size_t{1} << 28;

// f is a multiple of 2^-8: with such weights on both axes single precision is exact.
bool exactInSingle(double f) { return std::ldexp(f, 8) == std::floor(std::ldexp(f, 8)); }

// What the passes need of the column taps, per column and channel.
// Thread safety: built and used inside one resampling call.
struct ColumnPlan {
  explicit ColumnPlan(const BilinearResampling& job)
      : columns(job.columnCount & ~(kGroup - 1)),
        nearAt(columns),
        farAt(columns),
        f(columns * 4),
        exactUnsettled(columns * 4) {
    if (columns == 0) return;
    firstSource = job.columns[0].near;
    for (std::size_t j = 0; j < columns; ++j) {
      firstSource = std::min(firstSource, job.columns[j].near);
      endSource = std::max(endSource, job.columns[j].far + 1);
    }
    for (std::size_t j = 0; j < columns; ++j) {
      const BilinearTap& x = job.columns[j];
      nearAt[j] = static_cast<std::uint32_t>((x.near - firstSource) * 4);
      farAt[j] = static_cast<std::uint32_t>((x.far - firstSource) * 4);
      for (std::size_t c = 0; c < 4; ++c) {
        f[j * 4 + c] = static_cast<float>(x.wFar);
        exactUnsettled[j * 4 + c] = exactInSingle(x.wFar) ? INFINITY : kUnsettled;
      }
    }
  }

  std::size_t columns;                // columns done in vectors: whole groups of kGroup
  std::size_t firstSource = 0;        // first source column they read
  std::size_t endSource = 0;          // one past the last
  std::vector<std::uint32_t> nearAt;  // first float of each column's near pixel in a blended row
  std::vector<std::uint32_t> farAt;   // the same for the far pixel
  std::vector<float> f;               // fx of each column, once per channel
  std::vector<float> exactUnsettled;  // the unsettled bound in rows of exact weights: none where the column's are exact too
};

// The next output row's source rows at byte `k` fetched into cache; nothing
// when there is no next row (null).
inline void prefetchRows(const std::uint8_t* nextTop, const std::uint8_t* nextBottom, std::size_t k) {
  if (nextTop == nullptr) return;
  _mm_prefetch(reinterpret_cast<const char*>(nextTop + k), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(nextBottom + k), _MM_HINT_T0);
}

// Along y: top + (bottom - top) x fy for `count` channels (a multiple of 4).
// The source rows of the next output row are fetched meanwhile (null: none),
// so that they are in cache when it comes: the source is far larger than the
// cache, and the sampling along x in between leaves the memory idle.
AVX2 void blendRows(const std::uint8_t* top, const std::uint8_t* bottom, float fy, std::size_t count, float* out,
                    const std::uint8_t* nextTop, const std::uint8_t* nextBottom) {
  const __m256 f = _mm256_set1_ps(fy);
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    if (k % 64 == 0) prefetchRows(nextTop, nextBottom, k);
    const __m256 t = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + k))));
    const __m256 b =
        _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + k))));
    _mm256_storeu_ps(out + k, _mm256_fmadd_ps(_mm256_sub_ps(b, t), f, t));
  }
  for (; k < count; ++k) {
    const float t = top[k];
    out[k] = t + (static_cast<float>(bottom[k]) - t) * fy;
  }
}

// Eight pixels of int32 (R, G, B, A each), two a vector, to 32 bytes of B, G, R, A.
AVX2 void storeGroup(const __m256i rounded[4], std::uint8_t* bgra) {
  // Packing works within 128-bit lanes: the low lanes hold pixels 0, 2, 4, 6, the high 1, 3, 5, 7.
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(rounded[0], rounded[1]),
                                            _mm256_packs_epi32(rounded[2], rounded[3]));
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,  //
                                         2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  const __m256i interleave = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra),
                      _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bytes, order), interleave));
}

// A group of eight output pixels whose samples single precision did not all settle.
struct UnsettledGroup {
  std::uint32_t column;  // first column of the group
  std::uint32_t lanes;   // bit 8k + l: lane l of the group's vector k
};

// The mapping as the vector pass applies it, to rounded int32 samples.
// Thread safety: built and used inside one resampling call.
struct LaneMapping {
  explicit LaneMapping(const BgraMapping& mapping) : mapping(mapping) {
    if (mapping.tone != nullptr)
      for (std::size_t n = 0; n < 256; ++n) tone[n] = (*mapping.tone)[n];
  }

  const BgraMapping& mapping;  // what to apply
  std::int32_t tone[256] = {};  // the tone table widened to int32 lanes, for gathering
};

// One source pixel's four bytes as doubles.
AVX2 inline __m256d pixelInDoubles(const std::uint8_t* rgba) {
  std::int32_t bytes;
  std::memcpy(&bytes, rgba, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}

// Four channels of a sample in doubles rounded half away from zero, mapped
// and stored as B, G, R, A. For v >= 0.5 the sum v + 0.5 is exact or rounds
// within its integer part, so truncating it is exact; below 0.5 the mask gives 0.
AVX2 void storeSample(__m256d v, const LaneMapping& mapping, std::uint8_t* bgra) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m128i rounded =
      _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_cmp_pd(v, half, _CMP_GE_OQ), _mm256_add_pd(v, half)));
  // The low byte of each int32 lane, in B, G, R, A order.
  const __m128i order = _mm_setr_epi8(8, 4, 0, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  std::uint32_t pixel = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(rounded, order)));
  if (mapping.mapping.alpha >= 0)  // alpha is the pixel's last byte, the top one of the little-endian word
    pixel = (pixel & 0x00ffffffu) | static_cast<std::uint32_t>(mapping.mapping.alpha) << 24;
  std::memcpy(bgra, &pixel, 4);
  if (mapping.mapping.tone != nullptr) mapBgraRow(bgra, 4, mapping.mapping);
}

// Along x in doubles, as the rule does: P(near) x wNear + P(far) x wFar.
AVX2 inline __m256d interpolateInDoubles(const std::uint8_t* row, const BilinearTap& x) {
  return _mm256_add_pd(_mm256_mul_pd(pixelInDoubles(row + x.near * 4), _mm256_set1_pd(x.wNear)),
                       _mm256_mul_pd(pixelInDoubles(row + x.far * 4), _mm256_set1_pd(x.wFar)));
}

// Along y in doubles: top x wNear + bottom x wFar.
AVX2 inline __m256d blendInDoubles(__m256d top, __m256d bottom, const BilinearTap& y) {
  return _mm256_add_pd(_mm256_mul_pd(top, _mm256_set1_pd(y.wNear)), _mm256_mul_pd(bottom, _mm256_set1_pd(y.wFar)));
}

// Lanes 3 and 7 (alpha) of a vector of two pixels.
constexpr int kAlphaLanes = 0x88;

// Along x for the planned columns of one output row, rounded, mapped and
// stored; groups with unsettled samples are listed in `unsettled`, and their
// count returned. `ExactRow`: the row's fy is a multiple of 2^-8.
template <bool ExactRow>
AVX2 std::size_t sampleRow(const float* blended, const ColumnPlan& plan, const LaneMapping& mapping,
                           std::uint8_t* bgra, UnsettledGroup* unsettled) {
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 inexactBound = _mm256_set1_ps(kUnsettled);
  const bool tone = mapping.mapping.tone != nullptr;
  const bool fixedAlpha = mapping.mapping.alpha >= 0;
  const __m256i alpha = _mm256_set1_epi32(mapping.mapping.alpha);
  std::size_t listed = 0;
  for (std::size_t j = 0; j < plan.columns; j += kGroup) {
    __m256i rounded[4];
    std::uint32_t lanes = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t c = j + 2 * k;
      const __m256 nearPixels = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(blended + plan.nearAt[c])),
                                                     _mm_loadu_ps(blended + plan.nearAt[c + 1]), 1);
      const __m256 farPixels = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(blended + plan.farAt[c])),
                                                    _mm_loadu_ps(blended + plan.farAt[c + 1]), 1);
      const __m256 s =
          _mm256_fmadd_ps(_mm256_sub_ps(farPixels, nearPixels), _mm256_loadu_ps(plan.f.data() + c * 4), nearPixels);
      const __m256i r = _mm256_cvttps_epi32(_mm256_add_ps(s, half));  // s >= 0: truncation is floor
      const __m256 offset = _mm256_and_ps(_mm256_sub_ps(s, _mm256_cvtepi32_ps(r)), magnitude);
      const __m256 bound = ExactRow ? _mm256_loadu_ps(plan.exactUnsettled.data() + c * 4) : inexactBound;
      lanes |= static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(offset, bound, _CMP_GE_OQ))) << (8 * k);
      rounded[k] = r;
      if (tone) rounded[k] = _mm256_blend_epi32(_mm256_i32gather_epi32(mapping.tone, r, 4), r, kAlphaLanes);
      if (fixedAlpha) rounded[k] = _mm256_blend_epi32(rounded[k], alpha, kAlphaLanes);
    }
    storeGroup(rounded, bgra + j * 4);
    // Listed without a branch: the rare groups are seen to after the row.
    unsettled[listed] = UnsettledGroup{static_cast<std::uint32_t>(j), lanes};
    listed += lanes != 0 ? 1 : 0;
  }
  return listed;
}

// The pixels of a group with an unsettled lane: bit q is set where any of
// lanes 4q..4q+3 (pixel q's channels) is set in `lanes`.
constexpr std::uint32_t pixelsOfLanes(std::uint32_t lanes) {
  std::uint32_t x = (lanes | lanes >> 1 | lanes >> 2 | lanes >> 3) & 0x11111111u;  // bit 4q: pixel q
  x = (x | x >> 3) & 0x03030303u;
  x = (x | x >> 6) & 0x000f000fu;
  return (x | x >> 12) & 0xffu;
}
static_assert(pixelsOfLanes(0x1u) == 0x01u && pixelsOfLanes(0x80u) == 0x02u && pixelsOfLanes(0x0f000000u) == 0x40u &&
              pixelsOfLanes(0x80000000u) == 0x80u && pixelsOfLanes(0x12345678u) == 0xffu &&
              pixelsOfLanes(0x00f0000fu) == 0x21u);

// For each set of a group's pixels (bit q: pixel q), their positions in
// ascending order, and how many they are.
static_assert(kGroup == 8, "a group's positions are read as one 64-bit word");
struct PixelLists {
  constexpr PixelLists() {
    for (std::uint32_t set = 0; set < 256; ++set) {
      std::uint8_t n = 0;
      for (std::uint8_t q = 0; q < kGroup; ++q)
        if ((set >> q) & 1u) positions[set][n++] = q;
      counts[set] = n;
    }
  }
  std::uint8_t positions[256][kGroup] = {};  // the set's pixels first, zeros after
  std::uint8_t counts[256] = {};
};
constexpr PixelLists kPixelLists;

// The listed groups' pixels with an unsettled lane computed in doubles from
// their source bytes and stored over their single-precision values. The
// pixels are listed first, without a branch: which of a group's eight need
// it is as good as random, and a mispredicted branch a pixel cost more than
// the pixel. Each group stores eight entries at the count so far; as that
// count is at most eight for each group before it, the stores stay within
// the row's planned columns.
AVX2 std::size_t settle(const BilinearResampling& job, const BilinearTap& y, const LaneMapping& mapping,
                        const UnsettledGroup* unsettled, std::size_t listed, std::uint32_t* columns,
                        std::uint8_t* dst) {
  std::size_t count = 0;
  for (std::size_t g = 0; g < listed; ++g) {
    const std::uint32_t set = pixelsOfLanes(unsettled[g].lanes);
    std::uint64_t positions;
    std::memcpy(&positions, kPixelLists.positions[set], sizeof positions);
    const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(unsettled[g].column)),
                                        _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(positions))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + count), at);
    count += kPixelLists.counts[set];
  }
  const std::size_t sourceRowBytes = job.source.width * 4;
  const std::uint8_t* top = job.source.rgba + y.near * sourceRowBytes;
  const std::uint8_t* bottom = job.source.rgba + y.far * sourceRowBytes;
  for (std::size_t n = 0; n < count; ++n) {
    const BilinearTap& x = job.columns[columns[n]];
    storeSample(blendInDoubles(interpolateInDoubles(top, x), interpolateInDoubles(bottom, x), y), mapping,
                dst + static_cast<std::size_t>(columns[n]) * 4);
  }
  return count;
}

#define AVX512 VELTRANE_TARGET("avx512f")

// A source row along x in doubles for `count` columns, two columns a vector:
// P(near) x wNear + P(far) x wFar, as interpolateInDoubles. `weights` holds
// each column's wNear and wFar, spread to its four channels here: laid out
// by channel they would take twice the bytes of the row they make, read
// again from the next cache level for every row.
AVX512 void interpolateRowAvx512(const std::uint8_t* rgba, const BilinearTap* columns, std::size_t count,
                                 const double* weights, double* out) {
  std::size_t j = 0;
  for (; j + 2 <= count; j += 2) {
    std::int32_t bytes[4];
    std::memcpy(&bytes[0], rgba + columns[j].near * 4, 4);
    std::memcpy(&bytes[1], rgba + columns[j + 1].near * 4, 4);
    std::memcpy(&bytes[2], rgba + columns[j].far * 4, 4);
    std::memcpy(&bytes[3], rgba + columns[j + 1].far * 4, 4);
    const __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m512d nearPixels = _mm512_maskz_cvtepi32_pd(0xff, _mm256_cvtepu8_epi32(all));
    const __m512d farPixels = _mm512_maskz_cvtepi32_pd(0xff, _mm256_cvtepu8_epi32(_mm_srli_si128(all, 8)));
    const double* w = weights + j * 2;  // wNear, wFar of column j, then of column j + 1
    const __m512d wNear = _mm512_mask_broadcastsd_pd(_mm512_set1_pd(w[0]), 0xf0, _mm_load_sd(w + 2));
    const __m512d wFar = _mm512_mask_broadcastsd_pd(_mm512_set1_pd(w[1]), 0xf0, _mm_load_sd(w + 3));
    _mm512_storeu_pd(out + j * 4, _mm512_add_pd(_mm512_mul_pd(nearPixels, wNear), _mm512_mul_pd(farPixels, wFar)));
  }
  if (j < count) _mm256_storeu_pd(out + j * 4, interpolateInDoubles(rgba, columns[j]));
}

// Where single precision leaves many samples of a row unsettled (ratios of
// small integers such as 2/3 put a tenth or more of them on exact halves),
// settling them one by one costs more than the row in doubles, done as the
// portable form does it: each source row interpolated along x once, for
// every column, then each output row blended between two of them.
// Thread safety: lives inside one resampling call, on its thread.
class DoubleRows {
 public:
  // `wide`: rows are interpolated with AVX-512.
  DoubleRows(const BilinearResampling& job, bool wide) : job(job), wide(wide) {}

  // Source row `sourceRow` along x, four doubles a column; `keepRow` stays held.
  AVX2 const double* row(std::size_t sourceRow, std::size_t keepRow) {
    if (rows.empty()) start();
    for (int s = 0; s < 2; ++s)
      if (held[s] == sourceRow) return slot(s);
    const int s = held[0] == keepRow ? 1 : 0;
    const std::uint8_t* rgba = job.source.rgba + sourceRow * job.source.width * 4;
    double* out = slot(s);
    if (wide)
      interpolateRowAvx512(rgba, job.columns, job.columnCount, columnWeights.data(), out);
    else
      for (std::size_t j = 0; j < job.columnCount; ++j)
        _mm256_storeu_pd(out + j * 4, interpolateInDoubles(rgba, job.columns[j]));
    held[s] = sourceRow;
    return out;
  }

 private:
  void start() {
    rows.resize(2 * job.columnCount * 4);
    if (!wide) return;
    columnWeights.resize(job.columnCount * 2);
    for (std::size_t j = 0; j < job.columnCount; ++j) {
      columnWeights[j * 2] = job.columns[j].wNear;
      columnWeights[j * 2 + 1] = job.columns[j].wFar;
    }
  }
  double* slot(int s) { return rows.data() + static_cast<std::size_t>(s) * job.columnCount * 4; }

  const BilinearResampling& job;               // the source and its taps
  const bool wide;                             // rows interpolated with AVX-512
  std::vector<double> rows;                    // two interpolated rows, back to back; allocated when first needed
  std::vector<double> columnWeights;             // the columns' weights as interpolateRowAvx512 reads them
  std::size_t held[2] = {SIZE_MAX, SIZE_MAX};  // source row in each slot; SIZE_MAX = none
};

// Columns [first, end) of an output row in doubles: each blended along y
// between its two interpolated source rows, rounded as storeSample rounds,
// stored unmapped.
AVX2 void blendColumnsInDoubles(const double* top, const double* bottom, const BilinearTap& y, std::size_t first,
                                std::size_t end, std::uint8_t* dst) {
  const __m256d wNear = _mm256_set1_pd(y.wNear);
  const __m256d wFar = _mm256_set1_pd(y.wFar);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m128i order = _mm_setr_epi8(8, 4, 0, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  for (std::size_t j = first; j < end; ++j) {
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(top + j * 4), wNear),
                                    _mm256_mul_pd(_mm256_loadu_pd(bottom + j * 4), wFar));
    const __m128i rounded =
        _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_cmp_pd(v, half, _CMP_GE_OQ), _mm256_add_pd(v, half)));
    const std::int32_t pixel = _mm_cvtsi128_si32(_mm_shuffle_epi8(rounded, order));
    std::memcpy(dst + j * 4, &pixel, 4);
  }
}

// One output row in doubles: every column as blendColumnsInDoubles.
AVX2 void sampleRowInDoubles(DoubleRows& rows, const BilinearTap& y, std::size_t columnCount, std::uint8_t* dst) {
  const double* top = rows.row(y.near, y.far);
  // With weight 0 on the bottom row it is not needed (see blendAlong).
  const double* bottom = y.wFar == 0.0 ? top : rows.row(y.far, y.near);
  blendColumnsInDoubles(top, bottom, y, 0, columnCount, dst);
}

// The same in AVX-512, two pixels a vector and four a step; the rest of the
// row as above.
AVX512 void sampleRowInDoublesAvx512(DoubleRows& rows, const BilinearTap& y, std::size_t columnCount,
                                     std::uint8_t* dst) {
  const double* top = rows.row(y.near, y.far);
  const double* bottom = y.wFar == 0.0 ? top : rows.row(y.far, y.near);
  const __m512d wNear = _mm512_set1_pd(y.wNear);
  const __m512d wFar = _mm512_set1_pd(y.wFar);
  const __m512d half = _mm512_set1_pd(0.5);
  // Four pixels' bytes R, G, B, A to B, G, R, A.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  std::size_t j = 0;
  for (; j + 4 <= columnCount; j += 4) {
    __m256i rounded[2];
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t at = (j + 2 * k) * 4;
      const __m512d v = _mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(top + at), wNear),
                                      _mm512_mul_pd(_mm512_loadu_pd(bottom + at), wFar));
      // As storeSample: v + 0.5 truncated for v >= 0.5, else 0. (The
      // masked forms, all lanes kept, spare GCC's warning about the
      // unmasked forms' undefined inputs.)
      rounded[k] = _mm512_maskz_cvttpd_epi32(_mm512_cmp_pd_mask(v, half, _CMP_GE_OQ), _mm512_add_pd(v, half));
    }
    const __m512i lanes = _mm512_maskz_inserti64x4(0xff, _mm512_castsi256_si512(rounded[0]), rounded[1], 1);
    const __m128i bytes = _mm512_maskz_cvtepi32_epi8(0xffff, lanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j * 4), _mm_shuffle_epi8(bytes, order));
  }
  blendColumnsInDoubles(top, bottom, y, j, columnCount, dst);
}

using RowInDoubles = void (*)(DoubleRows& rows, const BilinearTap& y, std::size_t columnCount, std::uint8_t* dst);

// Sixteen bytes as floats. (The masked forms, all lanes kept, spare GCC's
// warning about the unmasked forms' undefined inputs.)
VELTRANE_TARGET("avx512f") inline __m512 widenBytes(__m128i bytes) {
  return _mm512_maskz_cvtepi32_ps(0xffff, _mm512_maskz_cvtepu8_epi32(0xffff, bytes));
}

// blendRows sixteen channels a vector: the same operations lane by lane, so
// the same floats; what is left of the row, as blendRows.
VELTRANE_TARGET("avx512f,avx2,fma")
void blendRowsAvx512(const std::uint8_t* top, const std::uint8_t* bottom, float fy, std::size_t count, float* out,
                     const std::uint8_t* nextTop, const std::uint8_t* nextBottom) {
  const __m512 f = _mm512_set1_ps(fy);
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    if (k % 64 == 0) prefetchRows(nextTop, nextBottom, k);
    const __m512 t = widenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k)));
    const __m512 b = widenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k)));
    _mm512_storeu_ps(out + k, _mm512_fmadd_ps(_mm512_sub_ps(b, t), f, t));
  }
  if (k < count) blendRows(top + k, bottom + k, fy, count - k, out + k, nullptr, nullptr);
}

using RowBlend = void (*)(const std::uint8_t* top, const std::uint8_t* bottom, float fy, std::size_t count, float* out,
                          const std::uint8_t* nextTop, const std::uint8_t* nextBottom);

// A row whose settled pixels exceed this share of its columns (1/n) is
// followed by rows in doubles, kDoubleRun of them before single precision is
// tried again.
constexpr std::size_t kManySettledShare = 6;
constexpr std::size_t kDoubleRun = 32;

template <RowInDoubles InDoubles, RowBlend Blend>
AVX2 void resampleAvx2(const BilinearResampling& job, std::uint8_t* bgra) {
  if (job.source.width >= kWidestSource || job.columnCount >= kWidestSource) {
    portableRowOps().resample(job, bgra);
    return;
  }
  const ColumnPlan plan(job);
  // Where the processor looks the tone table up 64 bytes at a time, the
  // samples are stored as resampled and each finished row is mapped whole
  // (the same pass sets alpha at no cost).
  const BgraRowMap rowMap = job.mapping.tone != nullptr ? vectorBgraRowMap() : nullptr;
  // Applied to the samples as they are stored: everything, or nothing where the rows are mapped whole.
  const BgraMapping laneMapping = rowMap != nullptr ? BgraMapping{} : job.mapping;
  const LaneMapping mapping(laneMapping);
  std::vector<float> blended((plan.endSource - plan.firstSource) * 4);
  std::vector<UnsettledGroup> unsettled(plan.columns / kGroup);
  std::vector<std::uint32_t> unsettledColumns(plan.columns);
  const std::size_t rowBytes = job.columnCount * 4;
  const std::size_t sourceRowBytes = job.source.width * 4;
  DoubleRows doubleRows(job, InDoubles == &sampleRowInDoublesAvx512);
  std::size_t rowsInDoubles = 0;  // rows still to be done in doubles

  for (std::size_t i = 0; i < job.rowCount; ++i) {
    const BilinearTap& y = job.rows[i];
    std::uint8_t* dst = bgra + (job.rowCount - 1 - i) * rowBytes;
    if (rowsInDoubles > 0) {
      --rowsInDoubles;
      InDoubles(doubleRows, y, job.columnCount, dst);
      if (rowMap != nullptr)
        rowMap(dst, rowBytes, job.mapping);  // tone and alpha in one pass
      else
        mapBgraRow(dst, rowBytes, job.mapping);
      continue;
    }
    const std::uint8_t* topBytes = job.source.rgba + y.near * sourceRowBytes;
    const std::uint8_t* bottomBytes = job.source.rgba + y.far * sourceRowBytes;
    if (plan.columns > 0) {
      const BilinearTap* next = i + 1 < job.rowCount ? &job.rows[i + 1] : nullptr;
      const std::size_t firstByte = plan.firstSource * 4;
      Blend(topBytes + firstByte, bottomBytes + firstByte, static_cast<float>(y.wFar), blended.size(), blended.data(),
            next != nullptr ? job.source.rgba + next->near * sourceRowBytes + firstByte : nullptr,
            next != nullptr ? job.source.rgba + next->far * sourceRowBytes + firstByte : nullptr);
      const std::size_t listed =
          exactInSingle(y.wFar) ? sampleRow<true>(blended.data(), plan, mapping, dst, unsettled.data())
                                : sampleRow<false>(blended.data(), plan, mapping, dst, unsettled.data());
      const std::size_t settled = settle(job, y, mapping, unsettled.data(), listed, unsettledColumns.data(), dst);
      if (settled * kManySettledShare > plan.columns) rowsInDoubles = kDoubleRun;
    }
    for (std::size_t p = plan.columns; p < job.columnCount; ++p)
      samplePixel(topBytes, bottomBytes, job.columns[p], y, dst + p * 4);
    mapBgraRow(dst + plan.columns * 4, rowBytes - plan.columns * 4, laneMapping);
    if (rowMap != nullptr) rowMap(dst, rowBytes, job.mapping);
  }
}

constexpr BilinearRowOps kAvx2{resampleAvx2<sampleRowInDoubles, blendRows>};
constexpr BilinearRowOps kAvx512{resampleAvx2<sampleRowInDoublesAvx512, blendRowsAvx512>};

}  // namespace

const BilinearRowOps* avx2RowOps() {
  static const bool available = cpuHasAvx2() && cpuHasFma();
  return available ? &kAvx2 : nullptr;
}

const BilinearRowOps* avx512RowOps() {
  static const bool available = cpuHasAvx2() && cpuHasFma() && cpuHasAvx512();
  return available ? &kAvx512 : nullptr;
}

#endif  // VELTRANE_HAVE_AVX2_ROWS
