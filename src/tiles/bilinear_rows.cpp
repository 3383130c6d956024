#include "tiles/bilinear_rows.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELTRANE_HAVE_AVX2_ROWS 1
#include <immintrin.h>
#endif

// Neither form may fuse a multiply and an add: a fused multiply-add rounds
// once instead of twice and would change some results. The vector form asks
// for AVX2 only, without FMA, and this file is compiled with floating-point
// contraction off besides (see CMakeLists.txt), so that a build for a newer
// processor cannot fuse them either.

namespace {

// Round half away from zero for v >= 0. v - trunc(v) is exact in doubles, so
// unlike trunc(v + 0.5) this never rounds 0.5 - 2^-54 up.
inline std::uint8_t roundByte(double v) {
  const int whole = static_cast<int>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<double>(whole) >= 0.5 ? 1 : 0));
}

void interpolatePortable(const std::uint8_t* rgba, const BilinearTap* taps, std::size_t count, double* row) {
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

AVX2_ROWS void interpolateAvx2(const std::uint8_t* rgba, const BilinearTap* taps, std::size_t count, double* row) {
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

}  // namespace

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

const BilinearRowOps& fastestRowOps() {
  const BilinearRowOps* vector = vectorRowOps();
  return vector != nullptr ? *vector : kPortable;
}
