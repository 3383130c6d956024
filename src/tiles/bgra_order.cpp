/*
 * Swaps the first and third byte of each whole four-byte pixel in a row, through a row function
 * chosen once for the processor and called by pointer.
 */
#include "tiles/bgra_order.h"

#include "tiles/cpu_features.h"

#ifdef VELTRANE_X86
#include <immintrin.h>
#endif

namespace {

void rgbaRowToBgraPortable(const std::uint8_t* rgba, std::uint8_t* bgra, std::size_t bytes) {
  // An incomplete last pixel is not written: for 10 bytes, k takes 0 and 4, and output bytes 8 and
  // 9 stay untouched.
  for (std::size_t k = 0; k + 4 <= bytes; k += 4) {
    bgra[k] = rgba[k + 2];
    bgra[k + 1] = rgba[k + 1];
    bgra[k + 2] = rgba[k];
    bgra[k + 3] = rgba[k + 3];
  }
}

using RowOrder = void (*)(const std::uint8_t*, std::uint8_t*, std::size_t);

#ifdef VELTRANE_X86
// Eight pixels a step, swapped within each pixel by one byte shuffle: a
// picture on screen is reordered at the speed it is copied.
VELTRANE_TARGET("avx2") void rgbaRowToBgraAvx2(const std::uint8_t* rgba, std::uint8_t* bgra, std::size_t bytes) {
  // The shuffle indexes within each 128-bit lane, so the same sixteen indices stand twice.
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,  //
                                         2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  std::size_t k = 0;
  for (; k + 32 <= bytes; k += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + k),
                        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rgba + k)), order));
  // The tail is under 32 bytes: for 100, the loop stops at k = 96 and one pixel remains.
  rgbaRowToBgraPortable(rgba + k, bgra + k, bytes - k);
}

RowOrder fastestRowOrder() {
  // Checked before the AVX2 form can run, since its instructions would fault on a processor
  // lacking them.
  static const RowOrder order = cpuHasAvx2() ? &rgbaRowToBgraAvx2 : &rgbaRowToBgraPortable;
  return order;
}
#else
RowOrder fastestRowOrder() { return &rgbaRowToBgraPortable; }
#endif

}  // namespace

void rgbaRowToBgra(const std::uint8_t* rgba, std::uint8_t* bgra, std::size_t bytes) {
  fastestRowOrder()(rgba, bgra, bytes);
}
