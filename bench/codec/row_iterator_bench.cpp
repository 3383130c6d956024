// Streaming a whole 16384 x 16384 frame through the row iterator, as the
// host's image loading does, against one readRegion of the same frame; and
// the same for a resampled view, whose strips decode in pieces and are
// resampled to a frame smaller than its decoded pixels.
#include "atil/row_buffer.h"
#include "bench_image.h"
#include "codec/format_codec.h"
#include "image/mrsid_image.h"
#include "ratio_main.h"

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// Streams frame 0 of the file at `path` through the codec's row iterator, once an iteration.
void streamFrame(benchmark::State& state, const std::wstring& path) {
  MrSIDFormatCodec codec;
  const Atil::FileSpecifier spec(path);
  auto file = codec.open(&spec);
  if (!file) std::exit(1);
  auto frame = file->frame(0);
  auto rows = frame->rowIterator();
  Atil::RowBuffer row(rows->rowSize());
  for (auto _ : state) {
    rows->rewind();
    do rows->copyRow(&row);
    while (rows->advance());
    benchmark::DoNotOptimize(row.bytes());
  }
}

void BM_RowIteratorFrame(benchmark::State& state) {
  streamFrame(state, benchsupport::storedBenchImage().path().wstring());
}

// The whole bench image as a view at magnification 0.75 shown at 0.6: its
// strips decode at full resolution and are resampled to 9830 x 9830.
void BM_ResampledViewFrame(benchmark::State& state) {
  const auto view = benchsupport::storedBenchImage().path().parent_path() / "resampled.sidv";
  std::ofstream(view, std::ios::binary) << "MRSIDVIEW 2\n" << benchsupport::storedBenchImage().path().string() << "\n0 0 "
                                        << benchsupport::kBenchImageSize << " " << benchsupport::kBenchImageSize
                                        << " 0.75 0.6\n";
  streamFrame(state, view.wstring());
}

void BM_ReadRegionFrame(benchmark::State& state) {
  MrSIDImage image;
  if (!image.open(benchsupport::storedBenchImage().path().wstring())) std::exit(1);
  const int size = benchsupport::kBenchImageSize;
  std::uint8_t* buffer = nullptr;
  std::uint64_t capacity = 0, bytes = 0;
  for (auto _ : state) {
    std::uint8_t* out = image.readRegion(0, 0, size, size, size, size, &bytes, nullptr, nullptr, &buffer, &capacity, 1);
    if (out == nullptr) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out);
  }
  delete[] buffer;
}

BENCHMARK(BM_RowIteratorFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResampledViewFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRegionFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithRatios(argc, argv,
                                     {{"BM_RowIteratorFrame/iterations:3", "BM_ReadRegionFrame/iterations:3"},
                                      {"BM_ResampledViewFrame/iterations:3", "BM_ReadRegionFrame/iterations:3"}});
}
