// MrSIDImage::readRegion against a direct decoder read of the same scene, on a
// stored 16384 x 16384 RGB image, at magnifications 1, 1/4 and 1/32, and a
// small 64 x 64 read at 1. The direct read under the structured-exception
// guard, against the same read bare, gives what the guard costs a call.
#include "image/mrsid_image.h"
#include "lti/lti_dsdk.h"
#include "image/structured_guard.h"
#include "ratio_main.h"
#include "bench_image.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSize = benchsupport::kBenchImageSize;

MrSIDImage& benchImage() {
  static MrSIDImage image;
  if (!image.isOpen() && !image.open(benchsupport::storedBenchImage().path().wstring())) std::exit(1);
  return image;
}

// Source rectangles (full-resolution pixels) giving 1024 x 1024 results, or the whole image at 1/32.
struct Request {
  int32_t col, row, size;
  double mag;
};
Request request(int64_t which) {
  switch (which) {
    case 0: return {6000, 6000, 1024, 1.0};
    case 1: return {4096, 4096, 4096, 0.25};
    case 3: return {6000, 6000, 64, 1.0};
    default: return {0, 0, kSize, 1.0 / 32};
  }
}

void BM_ReadRegion(benchmark::State& state) {
  MrSIDImage& image = benchImage();
  const Request r = request(state.range(0));
  std::uint8_t* buffer = nullptr;
  std::uint64_t capacity = 0, bytes = 0;
  for (auto _ : state) {
    std::uint8_t* out =
        image.readRegion(r.col, r.row, r.size, r.size, 1, 1, &bytes, nullptr, nullptr, &buffer, &capacity, r.mag);
    if (out == nullptr) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out);
  }
  delete[] buffer;
}

// The decoder's own read, bare or (guarded) under the structured-exception guard.
void directRead(benchmark::State& state, bool guarded) {
  MrSIDImage& image = benchImage();
  const Request r = request(state.range(0));
  const auto side = static_cast<std::uint32_t>(std::lround(r.size * r.mag));
  std::vector<std::vector<std::uint8_t>> planes(3, std::vector<std::uint8_t>(static_cast<size_t>(side) * side));
  std::vector<void*> pointers;
  for (auto& p : planes) pointers.push_back(p.data());
  for (auto _ : state) {
    LizardTech::LTIScene scene(r.col * r.mag, r.row * r.mag, side, side, r.mag);
    LizardTech::LTISceneBuffer buffer(image.m_reader->getPixelProps(), side, side, pointers.data());
    LizardTech::LT_STATUS status = 0;
    const auto read = [&] { status = image.m_reader->read(scene, buffer); };
    if (guarded) {
      if (guardedCall(read) != 0) state.SkipWithError("read faulted");
    } else {
      read();
    }
    if (status != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(pointers.data());
  }
}
void BM_DirectRead(benchmark::State& state) { directRead(state, false); }
void BM_GuardedRead(benchmark::State& state) { directRead(state, true); }

BENCHMARK(BM_ReadRegion)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRead)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuardedRead)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithRatios(argc, argv,
                                     {{"BM_ReadRegion/0", "BM_DirectRead/0"},
                                      {"BM_ReadRegion/1", "BM_DirectRead/1"},
                                      {"BM_ReadRegion/2", "BM_DirectRead/2"},
                                      {"BM_GuardedRead/0", "BM_DirectRead/0"},
                                      {"BM_GuardedRead/3", "BM_DirectRead/3"}});
}
