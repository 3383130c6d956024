/*
 * Halves a pair of sample rows into one, picking the sample type once per row so that the inner
 * loops run on concrete types.
 */
#include "sidformat/downsample.h"

#include "sidformat/sample_types.h"

namespace sidformat {

namespace {

template <class T>
void average(const T* a, const T* b, std::int32_t srcWidth, T* dst) {
  const std::int32_t pairs = srcWidth / 2;
  if (b != nullptr) {
    for (std::int32_t i = 0; i < pairs; ++i) {
      // The first cast makes the whole sum double, so four large 32-bit samples cannot overflow.
      const double sum = static_cast<double>(a[2 * i]) + a[2 * i + 1] + b[2 * i] + b[2 * i + 1];
      dst[i] = toSample<T>(sum / 4);
    }
    if (srcWidth % 2 != 0) dst[pairs] = toSample<T>((static_cast<double>(a[2 * pairs]) + b[2 * pairs]) / 2);
  } else {
    for (std::int32_t i = 0; i < pairs; ++i) {
      dst[i] = toSample<T>((static_cast<double>(a[2 * i]) + a[2 * i + 1]) / 2);
    }
    // With srcWidth 5 there are two pairs, and a[4] alone becomes dst[2].
    if (srcWidth % 2 != 0) dst[pairs] = a[2 * pairs];
  }
}

}  // namespace

void averageRows(int dataType, const std::uint8_t* a, const std::uint8_t* b, std::int32_t srcWidth,
                 std::uint8_t* dst) {
  visitSampleType(dataType, [&](auto sample) {
    using T = decltype(sample);
    average(reinterpret_cast<const T*>(a), reinterpret_cast<const T*>(b), srcWidth, reinterpret_cast<T*>(dst));
  });
}

}  // namespace sidformat
