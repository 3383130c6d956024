// The AVX-512 form of mapBgraRow. The tone table's 256 bytes fill four
// 64-byte registers; a byte permute of two of them (VBMI) looks up 64 bytes
// at once by the low seven bits of each index, and the index's top bit
// picks which pair's answer is kept. Looking the bytes up one at a time, or
// gathering them as 32-bit lanes with AVX2, costs several times the
// resampling of the same row.
#include "tiles/bgra_mapping.h"

#include "tiles/cpu_features.h"

#if defined(VELTRANE_X86) && (defined(_M_X64) || defined(__x86_64__))
#define VELTRANE_HAVE_AVX512_MAP 1
#include <immintrin.h>
#endif

#ifndef VELTRANE_HAVE_AVX512_MAP

BgraRowMap vectorBgraRowMap() { return nullptr; }

#else

namespace {

#define AVX512 VELTRANE_TARGET("avx512f,avx512bw,avx512vbmi")

// Byte 3 of every pixel.
constexpr unsigned long long kAlphaBytes = 0x8888888888888888ull;

AVX512 void mapBgraRowAvx512(std::uint8_t* row, std::size_t bytes, const BgraMapping& mapping) {
  if (mapping.tone == nullptr) {
    mapBgraRow(row, bytes, mapping);  // fade alone: one byte in four, nothing to look up
    return;
  }
  const std::uint8_t* table = mapping.tone->data();
  const __m512i low = _mm512_loadu_si512(table);          // entries 0..63
  const __m512i lowHigh = _mm512_loadu_si512(table + 64);  // 64..127
  const __m512i high = _mm512_loadu_si512(table + 128);    // 128..191
  const __m512i highHigh = _mm512_loadu_si512(table + 192);
  const bool keepAlpha = mapping.alpha < 0;
  const __m512i alpha = _mm512_set1_epi8(static_cast<char>(mapping.alpha));
  for (std::size_t k = 0; k < bytes; k += 64) {
    const std::size_t left = bytes - k;
    const __mmask64 in = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    const __m512i index = _mm512_maskz_loadu_epi8(in, row + k);
    const __m512i below = _mm512_permutex2var_epi8(low, index, lowHigh);
    const __m512i above = _mm512_permutex2var_epi8(high, index, highHigh);
    __m512i mapped = _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), below, above);
    mapped = _mm512_mask_blend_epi8(kAlphaBytes, mapped, keepAlpha ? index : alpha);
    _mm512_mask_storeu_epi8(row + k, in, mapped);
  }
}

}  // namespace

BgraRowMap vectorBgraRowMap() {
  static const bool available = cpuHasAvx512Vbmi();
  return available ? &mapBgraRowAvx512 : nullptr;
}

#endif  // VELTRANE_HAVE_AVX512_MAP
