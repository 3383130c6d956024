// The host's loading of a plot tile's bitmap: a 4096 x 4096 24-bit BMP read
// into the host's RGBA copy through the built-in codec, against memcpy of
// the file's bytes. Plot benchmarks load a dozen such bitmaps a page; this
// keeps the host's share of them near memory speed.
#include "atil/bmp_writer.h"
#include "atil/host_image_loader.h"
#include "bench_require.h"
#include "ratio_main.h"
#include "temp_dir.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 4096;

// One bitmap for the whole run, in a private folder.
const std::wstring& bitmapPath() {
  static testsupport::TempDir dir;
  static const std::wstring path = [] {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 8191);
    const std::wstring file = dir.wfile("tile.bmp");
    benchsupport::require(atil_host::writeBmp24(file, kSide, kSide, rgba.data(), false), "the bitmap is written");
    return file;
  }();
  return path;
}

constexpr std::size_t kFileBytes = 54 + static_cast<std::size_t>(kSide) * kSide * 3;

void BM_MemcpyBitmapBytes(benchmark::State& state) {
  std::vector<std::uint8_t> src(kFileBytes, 1), dst(kFileBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

void BM_HostLoadsBitmap(benchmark::State& state) {
  const std::wstring& path = bitmapPath();
  for (auto _ : state) {
    atil_host::HostImage image;
    benchsupport::require(atil_host::loadHostImage({path}, image) == atil_host::LoadStatus::kOk, "the bitmap loads");
    benchmark::DoNotOptimize(image.pixels.get());
  }
}

BENCHMARK(BM_MemcpyBitmapBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostLoadsBitmap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithRatios(argc, argv, {{"BM_HostLoadsBitmap", "BM_MemcpyBitmapBytes"}});
}
