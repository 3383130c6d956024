#include "tiles/bilinear_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELTRANE_HAVE_AVX2_ROWS 1
#define VELTRANE_HAVE_AVX512_ROWS 1
#include <immintrin.h>
#endif

// No form may fuse a multiply and an add: a fused multiply-add rounds once
// instead of twice and would change some results. AVX-512 brings FMA
// instructions with it, which GCC would otherwise use even for separate
// multiply and add intrinsics; this file is compiled with floating-point
// contraction off (see CMakeLists.txt), so every product is rounded.

namespace {

// Round half away from zero for v >= 0. v - trunc(v) is exact in doubles, so
// unlike trunc(v + 0.5) this never rounds 0.5 - 2^-54 up.
inline std::uint8_t roundByte(double v) {
  const int whole = static_cast<int>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<double>(whole) >= 0.5 ? 1 : 0));
}

void interpolateTaps(const std::uint8_t* rgba, const BilinearTap* taps, std::size_t count, double* row) {
  for (std::size_t j = 0; j < count; ++j, row += 4) {
    const std::uint8_t* a = rgba + taps[j].near * 4;
    const std::uint8_t* b = rgba + taps[j].far * 4;
    for (int c = 0; c < 4; ++c) row[c] = a[c] * taps[j].wNear + b[c] * taps[j].wFar;
  }
}

void blendPortable(const double* top, const double* bottom, double wTop, double wBottom, std::size_t pixels,
                   std::uint8_t* bgra) {
  for (std::size_t j = 0; j < pixels; ++j, top += 4, bottom += 4, bgra += 4) {
    bgra[0] = roundByte(top[2] * wTop + bottom[2] * wBottom);
    bgra[1] = roundByte(top[1] * wTop + bottom[1] * wBottom);
    bgra[2] = roundByte(top[0] * wTop + bottom[0] * wBottom);
    bgra[3] = roundByte(top[3] * wTop + bottom[3] * wBottom);
  }
}

void roundPortable(const double* row, std::size_t pixels, std::uint8_t* bgra) {
  for (std::size_t j = 0; j < pixels; ++j, row += 4, bgra += 4) {
    bgra[0] = roundByte(row[2]);
    bgra[1] = roundByte(row[1]);
    bgra[2] = roundByte(row[0]);
    bgra[3] = roundByte(row[3]);
  }
}

void interpolatePortable(const std::uint8_t* rgba, const BilinearColumns& columns, std::size_t first,
                         std::size_t count, double* row) {
  interpolateTaps(rgba, columns.taps.data() + first, count, row);
}

constexpr BilinearRowOps kPortable{interpolatePortable, blendPortable, roundPortable};

#ifdef VELTRANE_HAVE_AVX2_ROWS

#define AVX2_ROWS __attribute__((target("avx2")))

// One pixel's four doubles rounded half up to four int32 (R, G, B, A). For
// v >= 0.5 the sum v + 0.5 is exact or rounds within its integer part, so
// truncating it is exact; below 0.5 the result is 0, which the mask gives.
AVX2_ROWS inline __m128i roundPixel(__m256d v) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d atLeastHalf = _mm256_cmp_pd(v, half, _CMP_GE_OQ);
  return _mm256_cvttpd_epi32(_mm256_and_pd(atLeastHalf, _mm256_add_pd(v, half)));
}

// Four pixels of int32 (R, G, B, A each) to 16 bytes of B, G, R, A.
AVX2_ROWS inline void storeFour(__m128i p0, __m128i p1, __m128i p2, __m128i p3, std::uint8_t* bgra) {
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra), _mm_shuffle_epi8(bytes, order));
}

// One source pixel's four bytes as doubles.
AVX2_ROWS inline __m256d pixelAt(const std::uint8_t* rgba) {
  std::int32_t bytes;
  std::memcpy(&bytes, rgba, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}

AVX2_ROWS inline __m256d interpolatePixel(const std::uint8_t* rgba, const BilinearTap& tap) {
  return _mm256_add_pd(_mm256_mul_pd(pixelAt(rgba + tap.near * 4), _mm256_set1_pd(tap.wNear)),
                       _mm256_mul_pd(pixelAt(rgba + tap.far * 4), _mm256_set1_pd(tap.wFar)));
}

AVX2_ROWS void interpolateAvx2(const std::uint8_t* rgba, const BilinearColumns& columns, std::size_t first,
                               std::size_t count, double* row) {
  const BilinearTap* taps = columns.taps.data() + first;
  std::size_t j = 0;
  for (; j + 2 <= count; j += 2) {
    const __m256d first = interpolatePixel(rgba, taps[j]);
    const __m256d second = interpolatePixel(rgba, taps[j + 1]);
    _mm256_storeu_pd(row + j * 4, first);
    _mm256_storeu_pd(row + j * 4 + 4, second);
  }
  if (j < count) _mm256_storeu_pd(row + j * 4, interpolatePixel(rgba, taps[j]));
}

AVX2_ROWS inline __m128i blendPixel(const double* top, const double* bottom, __m256d wt, __m256d wb) {
  return roundPixel(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(top), wt), _mm256_mul_pd(_mm256_loadu_pd(bottom), wb)));
}

AVX2_ROWS void blendAvx2(const double* top, const double* bottom, double wTop, double wBottom, std::size_t pixels,
                         std::uint8_t* bgra) {
  const __m256d wt = _mm256_set1_pd(wTop);
  const __m256d wb = _mm256_set1_pd(wBottom);
  std::size_t j = 0;
  for (; j + 4 <= pixels; j += 4) {
    const double* t = top + j * 4;
    const double* b = bottom + j * 4;
    storeFour(blendPixel(t, b, wt, wb), blendPixel(t + 4, b + 4, wt, wb), blendPixel(t + 8, b + 8, wt, wb),
              blendPixel(t + 12, b + 12, wt, wb), bgra + j * 4);
  }
  blendPortable(top + j * 4, bottom + j * 4, wTop, wBottom, pixels - j, bgra + j * 4);
}

AVX2_ROWS void roundAvx2(const double* row, std::size_t pixels, std::uint8_t* bgra) {
  std::size_t j = 0;
  for (; j + 4 <= pixels; j += 4) {
    const double* r = row + j * 4;
    storeFour(roundPixel(_mm256_loadu_pd(r)), roundPixel(_mm256_loadu_pd(r + 4)), roundPixel(_mm256_loadu_pd(r + 8)),
              roundPixel(_mm256_loadu_pd(r + 12)), bgra + j * 4);
  }
  roundPortable(row + j * 4, pixels - j, bgra + j * 4);
}

constexpr BilinearRowOps kAvx2{interpolateAvx2, blendAvx2, roundAvx2};

#endif  // VELTRANE_HAVE_AVX2_ROWS

#ifdef VELTRANE_HAVE_AVX512_ROWS

#define AVX512_ROWS __attribute__((target("avx512f,avx512bw,avx512vl,avx2")))

// GCC's own AVX-512 intrinsics start from deliberately undefined vectors,
// which its uninitialised-use analysis reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Four pixels a step: their near and far bytes picked from one 64-byte load
// of the source row where the group's window fits (else gathered), widened
// to two vectors of eight doubles (two pixels each) per side.
AVX512_ROWS void interpolateAvx512(const std::uint8_t* rgba, const BilinearColumns& columns, std::size_t first,
                                   std::size_t count, double* row) {
  std::size_t j = 0;  // counted from `first`
  if (columns.nearBytes.size() == columns.size()) {
    const int* base = reinterpret_cast<const int*>(rgba);
    for (; j + 4 <= count; j += 4) {
      const std::size_t column = first + j;
      const std::size_t group = column / 4;
      __m128i nearBytes, farBytes;
      if (columns.windowBytes[group] >= 0) {
        const __m512i window = _mm512_loadu_si512(rgba + columns.windowBytes[group]);
        const __m256i places =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.windowPlaces.data() + group * 8));
        const __m256i picked = _mm512_castsi512_si256(_mm512_permutexvar_epi32(_mm512_castsi256_si512(places), window));
        nearBytes = _mm256_castsi256_si128(picked);
        farBytes = _mm256_extracti128_si256(picked, 1);
      } else {
        nearBytes = _mm_i32gather_epi32(
            base, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.nearBytes.data() + column)), 1);
        farBytes = _mm_i32gather_epi32(
            base, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.farBytes.data() + column)), 1);
      }
      const __m512i nearPixels = _mm512_cvtepu8_epi32(nearBytes);
      const __m512i farPixels = _mm512_cvtepu8_epi32(farBytes);
      const double* wNear = columns.nearWeights.data() + column * 4;
      const double* wFar = columns.farWeights.data() + column * 4;
      const __m512d near01 = _mm512_cvtepi32_pd(_mm512_castsi512_si256(nearPixels));
      const __m512d near23 = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(nearPixels, 1));
      const __m512d far01 = _mm512_cvtepi32_pd(_mm512_castsi512_si256(farPixels));
      const __m512d far23 = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(farPixels, 1));
      _mm512_storeu_pd(row + j * 4, _mm512_add_pd(_mm512_mul_pd(near01, _mm512_loadu_pd(wNear)),
                                                  _mm512_mul_pd(far01, _mm512_loadu_pd(wFar))));
      _mm512_storeu_pd(row + j * 4 + 8, _mm512_add_pd(_mm512_mul_pd(near23, _mm512_loadu_pd(wNear + 8)),
                                                      _mm512_mul_pd(far23, _mm512_loadu_pd(wFar + 8))));
    }
  }
  interpolateTaps(rgba, columns.taps.data() + first + j, count - j, row + j * 4);
}

// Two pixels' eight doubles rounded half up to eight int32, as roundPixel.
AVX512_ROWS inline __m256i roundTwo(__m512d v) {
  const __m512d half = _mm512_set1_pd(0.5);
  return _mm512_cvttpd_epi32(_mm512_maskz_add_pd(_mm512_cmp_pd_mask(v, half, _CMP_GE_OQ), v, half));
}

// Four pixels of int32 (R, G, B, A each, all in 0..255) to 16 bytes of B, G, R, A.
AVX512_ROWS inline void storeFourWide(__m256i p01, __m256i p23, std::uint8_t* bgra) {
  const __m128i bytes = _mm512_cvtepi32_epi8(_mm512_inserti64x4(_mm512_castsi256_si512(p01), p23, 1));
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra), _mm_shuffle_epi8(bytes, order));
}

AVX512_ROWS inline __m256i blendTwo(const double* top, const double* bottom, __m512d wt, __m512d wb) {
  return roundTwo(_mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(top), wt), _mm512_mul_pd(_mm512_loadu_pd(bottom), wb)));
}

AVX512_ROWS void blendAvx512(const double* top, const double* bottom, double wTop, double wBottom,
                             std::size_t pixels, std::uint8_t* bgra) {
  const __m512d wt = _mm512_set1_pd(wTop);
  const __m512d wb = _mm512_set1_pd(wBottom);
  std::size_t j = 0;
  for (; j + 8 <= pixels; j += 8) {
    const double* t = top + j * 4;
    const double* b = bottom + j * 4;
    storeFourWide(blendTwo(t, b, wt, wb), blendTwo(t + 8, b + 8, wt, wb), bgra + j * 4);
    storeFourWide(blendTwo(t + 16, b + 16, wt, wb), blendTwo(t + 24, b + 24, wt, wb), bgra + j * 4 + 16);
  }
  blendPortable(top + j * 4, bottom + j * 4, wTop, wBottom, pixels - j, bgra + j * 4);
}

AVX512_ROWS void roundAvx512(const double* row, std::size_t pixels, std::uint8_t* bgra) {
  std::size_t j = 0;
  for (; j + 4 <= pixels; j += 4) {
    const double* r = row + j * 4;
    storeFourWide(roundTwo(_mm512_loadu_pd(r)), roundTwo(_mm512_loadu_pd(r + 8)), bgra + j * 4);
  }
  roundPortable(row + j * 4, pixels - j, bgra + j * 4);
}

constexpr BilinearRowOps kAvx512{interpolateAvx512, blendAvx512, roundAvx512};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif  // VELTRANE_HAVE_AVX512_ROWS

}  // namespace

BilinearColumns::BilinearColumns(std::vector<BilinearTap> columnTaps, std::size_t sourceWidth)
    : taps(std::move(columnTaps)) {
  nearWeights.reserve(taps.size() * 4);
  farWeights.reserve(taps.size() * 4);
  for (const BilinearTap& tap : taps) {
    nearWeights.insert(nearWeights.end(), 4, tap.wNear);
    farWeights.insert(farWeights.end(), 4, tap.wFar);
  }
  // Offsets that do not fit 32 bits are left out; the vector forms then
  // take the taps themselves.
  constexpr std::size_t kLargest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 4 - 16;
  for (const BilinearTap& tap : taps)
    if (tap.near > kLargest || tap.far > kLargest) return;
  nearBytes.reserve(taps.size());
  farBytes.reserve(taps.size());
  for (const BilinearTap& tap : taps) {
    nearBytes.push_back(static_cast<std::int32_t>(tap.near * 4));
    farBytes.push_back(static_cast<std::int32_t>(tap.far * 4));
  }
  // A window is 16 pixels from the group's smallest index, wholly inside the row.
  constexpr std::size_t kWindow = 16;
  const std::size_t groups = taps.size() / 4;
  windowBytes.assign(groups, -1);
  windowPlaces.assign(groups * 8, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    const BilinearTap* group = taps.data() + g * 4;
    std::size_t first = group[0].near, last = group[0].far;
    for (int k = 0; k < 4; ++k) {
      first = std::min({first, group[k].near, group[k].far});
      last = std::max({last, group[k].near, group[k].far});
    }
    if (last - first >= kWindow || first + kWindow > sourceWidth) continue;
    windowBytes[g] = static_cast<std::int32_t>(first * 4);
    for (int k = 0; k < 4; ++k) {
      windowPlaces[g * 8 + static_cast<std::size_t>(k)] = static_cast<std::int32_t>(group[k].near - first);
      windowPlaces[g * 8 + 4 + static_cast<std::size_t>(k)] = static_cast<std::int32_t>(group[k].far - first);
    }
  }
}

const BilinearRowOps& portableRowOps() { return kPortable; }

const BilinearRowOps* vectorRowOps() {
#ifdef VELTRANE_HAVE_AVX2_ROWS
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available ? &kAvx2 : nullptr;
#else
  return nullptr;
#endif
}

const BilinearRowOps* wideVectorRowOps() {
#ifdef VELTRANE_HAVE_AVX512_ROWS
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx2") != 0;
  }();
  return available ? &kAvx512 : nullptr;
#else
  return nullptr;
#endif
}

const BilinearRowOps& fastestRowOps() {
  if (const BilinearRowOps* wide = wideVectorRowOps()) return *wide;
  const BilinearRowOps* vector = vectorRowOps();
  return vector != nullptr ? *vector : kPortable;
}
