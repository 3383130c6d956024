// bandsToRgba against memcpy of the same output bytes.
#include "image/mrsid_image.h"
#include "ratio_main.h"

#include <cstring>
#include <vector>

namespace {

// Measures how fast band planes become interleaved RGBA. The three conversion benchmarks differ
// only in the arguments they give convert, which fills its planes untimed and then converts the
// same input in each iteration. Throughput counts output bytes, 2048 * 1024 * 4 = 8388608 an
// iteration, so the figures compare directly with the copy's although the inputs differ in size.
constexpr std::uint32_t kW = 2048, kH = 1024;
constexpr size_t kPixels = static_cast<size_t>(kW) * kH;

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> src(kPixels * 4, 7), dst(kPixels * 4);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), dst.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dst.size()));
}

// bands x bytes-per-sample planes of varied values, converted with the given type and range.
void convert(benchmark::State& state, int bands, int bytes, int dataType, bool ranged) {
  std::vector<std::vector<std::uint8_t>> planes(static_cast<size_t>(bands),
                                                std::vector<std::uint8_t>(kPixels * static_cast<size_t>(bytes)));
  std::vector<const std::uint8_t*> pointers;
  for (auto& p : planes) {
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 131 + 17);
    // Arbitrary bytes read as floats could be NaN or huge, so this type gets real values from 0 to
    // 499.5. It needs bytes == 4, or the writes would run past the plane.
    if (dataType == 7) {
      auto* f = reinterpret_cast<float*>(p.data());
      for (size_t i = 0; i < kPixels; ++i) f[i] = static_cast<float>(i % 1000) * 0.5f;
    }
    pointers.push_back(p.data());
  }
  // One range per band, passed only when ranged is set. Of the float samples, those with i % 1000
  // below 200 lie under the minimum of 100, and none reaches 40000.
  std::vector<double> min(static_cast<size_t>(bands), 100.0), max(static_cast<size_t>(bands), 40000.0);
  std::vector<std::uint8_t> rgba(kPixels * 4);
  for (auto _ : state) {
    bandsToRgba(pointers.data(), static_cast<std::uint16_t>(bands), static_cast<std::uint8_t>(bytes), kW, kH,
                rgba.data(), dataType, ranged ? min.data() : nullptr, ranged ? max.data() : nullptr);
    benchmark::DoNotOptimize(rgba.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rgba.size()));
}

void BM_Rgb8(benchmark::State& state) { convert(state, 3, 1, 1, false); }
void BM_Grey16Range(benchmark::State& state) { convert(state, 1, 2, 3, true); }
void BM_Float32Range(benchmark::State& state) { convert(state, 1, 4, 7, true); }

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rgb8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grey16Range)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Float32Range)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // These strings must match the registered names; fixing the iteration count, for one, would add
  // a suffix to them.
  return benchsupport::runWithRatios(argc, argv,
                                     {{"BM_Rgb8", "BM_Memcpy"}, {"BM_Grey16Range", "BM_Memcpy"}, {"BM_Float32Range", "BM_Memcpy"}});
}
