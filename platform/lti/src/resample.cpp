/*
 * Turns a decoded window into output planes by following a scene plan. renderScene picks the
 * sample type once, then sends each band to copyBand when the plan is direct and to blendBand
 * otherwise. Both rely on the plan's indices being relative to the window's start, and neither
 * checks them again.
 */
#include "resample.h"

#include "sidformat/sample_types.h"

#include <cstring>

namespace lti_impl {

namespace {

// a and b blended; an exact weight of 0 takes a alone so that a neighbouring NaN or infinity stays out.
inline double blend(double a, double b, double w) { return w == 0.0 ? a : a + (b - a) * w; }

template <class T>
void copyBand(const T* window, size_t windowWidth, const ScenePlan& plan, T* out) {
  const size_t outW = static_cast<size_t>(plan.outWidth);
  for (std::int32_t j = 0; j < plan.outHeight; ++j, out += outW) {
    const T* src = window + static_cast<size_t>(plan.y.lo[static_cast<size_t>(j)]) * windowWidth;
    if (plan.x.contiguous) {
      // Consecutive source columns let a whole row go in one copy; clamped columns at an image
      // edge repeat and need the loop below.
      std::memcpy(out, src + plan.x.lo[0], outW * sizeof(T));
    } else {
      for (size_t i = 0; i < outW; ++i) out[i] = src[plan.x.lo[i]];
    }
  }
}

template <class T>
void blendBand(const T* window, size_t windowWidth, const ScenePlan& plan, T* out) {
  const size_t outW = static_cast<size_t>(plan.outWidth);
  const std::int32_t* lo = plan.x.lo.data();
  const std::int32_t* hi = plan.x.hi.data();
  const double* wx = plan.x.weight.data();
  for (std::int32_t j = 0; j < plan.outHeight; ++j, out += outW) {
    const auto at = static_cast<size_t>(j);
    const T* upper = window + static_cast<size_t>(plan.y.lo[at]) * windowWidth;
    const T* lower = window + static_cast<size_t>(plan.y.hi[at]) * windowWidth;
    const double wy = plan.y.weight[at];
    // Blends across, then down: upper samples 10 and 20 at wx 0.25 give 12.5, lower 30 and 40 give
    // 32.5, and wy 0.5 yields 22.5.
    for (size_t i = 0; i < outW; ++i) {
      const double top = blend(static_cast<double>(upper[lo[i]]), static_cast<double>(upper[hi[i]]), wx[i]);
      const double bottom = wy == 0.0 ? top : blend(static_cast<double>(lower[lo[i]]), static_cast<double>(lower[hi[i]]), wx[i]);
      out[i] = sidformat::toSample<T>(blend(top, bottom, wy));
    }
  }
}

}  // namespace

void renderScene(int dataType, std::uint16_t bands, const std::uint8_t* window, const ScenePlan& plan,
                 void* const* out) {
  // Both ends are inclusive, hence the 1: first 3 and last 7 make 5 columns.
  const size_t windowWidth = static_cast<size_t>(plan.x.last - plan.x.first + 1);
  const size_t windowHeight = static_cast<size_t>(plan.y.last - plan.y.first + 1);
  sidformat::visitSampleType(dataType, [&](auto sample) {
    using T = decltype(sample);
    const T* band = reinterpret_cast<const T*>(window);
    for (std::uint16_t b = 0; b < bands; ++b, band += windowWidth * windowHeight) {
      if (plan.direct) {
        copyBand(band, windowWidth, plan, static_cast<T*>(out[b]));
      } else {
        blendBand(band, windowWidth, plan, static_cast<T*>(out[b]));
      }
    }
  });
}

}  // namespace lti_impl
