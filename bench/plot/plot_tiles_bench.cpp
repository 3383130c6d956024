// Plot tiles: one request of 16384 x 16384 source pixels at full resolution
// on one thread and on up to four; and the bitmap writer against a plain
// write of the same number of bytes, as two benchmarks and as one that times
// both in each iteration.
#include "arx/arx.h"
#include "bench_image.h"
#include "image/mrsid_image.h"
#include "plot/bmp_writer.h"
#include "plot/plot_detection.h"
#include "plot/plot_tiles.h"
#include "ratio_main.h"
#include "temp_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = benchsupport::kBenchImageSize;

const benchsupport::StoredBenchImage& storedImage() {
  static const benchsupport::StoredBenchImage image;
  return image;
}

// A drawing with one raster entity in model space, for the tiles to attach to.
struct BenchDrawing {
  BenchDrawing() : database(std::make_unique<AcDbDatabase>()) {
    auto* image = new AcDbRasterImage();
    image->setDatabaseDefaults(database.get());
    AcDbBlockTableRecord* model = nullptr;
    if (acdbOpenObject(model, database->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) std::abort();
    if (model->appendAcDbEntity(imageId, image) != Acad::eOk) std::abort();
    model->close();
    image->close();
  }
  // Takes the tiles of the last request out of the drawing and deletes their files.
  void removeTiles() { removeTemporaryPlotImages(); }

  std::unique_ptr<AcDbDatabase> database;  // the drawing
  AcDbObjectId imageId;                    // its raster image
};

// 16 tiles of 4100 x 4100 pixels: decoded, written, loaded by the host and
// attached (range 1 = 1), or decoded and written only, their attachment
// refused for want of an entity (range 1 = 0): the part that runs on the
// request's threads, without the host's loading on the main thread.
void BM_PlotRequest(benchmark::State& state) {
  const std::wstring path = storedImage().path().wstring();
  MrSIDImage image;
  if (!image.open(path)) std::exit(1);
  BenchDrawing drawing;
  const int threads = static_cast<int>(state.range(0));
  const bool attach = state.range(1) != 0;
  const AcDbObjectId entityId = attach ? drawing.imageId : AcDbObjectId::kNull;
  for (auto _ : state) {
    const int attached = renderPlotRequest(image, path, entityId, {0, 0, kSize, kSize}, 1.0, AcGePoint3d(0, 0, 0),
                                           AcGeVector3d(kSize, 0, 0), AcGeVector3d(0, kSize, 0), threads);
    if (attached != (attach ? 16 : 0)) state.SkipWithError("unexpected tiles");
    state.PauseTiming();
    drawing.removeTiles();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlotRequest)
    ->ArgNames({"threads", "attach"})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

constexpr int kTile = 4096;

std::filesystem::path benchFile(const char* name) {
  static const testsupport::TempDir folder;  // the written files, removed at exit
  return folder.path() / name;
}

void BM_WriteBmp24(benchmark::State& state) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kTile) * kTile * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 31);
  const std::filesystem::path file = benchFile("tile.bmp");
  for (auto _ : state) {
    if (!writeBmp24(file.wstring(), rgba.data(), kTile, kTile)) state.SkipWithError("write failed");
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteBmp24)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes as the bitmap, already in place, written with one call.
void BM_PlainWrite(benchmark::State& state) {
  const std::size_t bytes = 54 + static_cast<std::size_t>(kTile) * 3 * kTile;
  std::vector<std::uint8_t> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  const std::filesystem::path file = benchFile("plain.bin");
  for (auto _ : state) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr || std::fwrite(data.data(), 1, bytes, out) != bytes) state.SkipWithError("write failed");
    if (out != nullptr) std::fclose(out);
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in every iteration, one right after the other, so that both meet the
// same load from the rest of the machine and the same state of the page
// cache: counter "x_write" is writeBmp24's time over the plain write's.
void BM_WriteBmp24AgainstPlainWrite(benchmark::State& state) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kTile) * kTile * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 31);
  const std::size_t bytes = 54 + static_cast<std::size_t>(kTile) * 3 * kTile;
  std::vector<std::uint8_t> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  const std::filesystem::path bitmap = benchFile("paired.bmp");
  const std::filesystem::path plain = benchFile("paired.bin");
  using Clock = std::chrono::steady_clock;
  double bitmapSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!writeBmp24(bitmap.wstring(), rgba.data(), kTile, kTile)) state.SkipWithError("write failed");
    const auto t1 = Clock::now();
    std::FILE* out = std::fopen(plain.c_str(), "wb");
    if (out == nullptr || std::fwrite(data.data(), 1, bytes, out) != bytes) state.SkipWithError("write failed");
    if (out != nullptr) std::fclose(out);
    const auto t2 = Clock::now();
    bitmapSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    state.PauseTiming();
    std::filesystem::remove(bitmap);
    std::filesystem::remove(plain);
    state.ResumeTiming();
  }
  state.counters["x_write"] = bitmapSeconds / plainSeconds;
}
BENCHMARK(BM_WriteBmp24AgainstPlainWrite)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithRatios(argc, argv,
                                     {{"BM_PlotRequest/threads:1/attach:1/iterations:3/real_time",
                                       "BM_PlotRequest/threads:4/attach:1/iterations:3/real_time"},
                                      {"BM_PlotRequest/threads:1/attach:0/iterations:3/real_time",
                                       "BM_PlotRequest/threads:4/attach:0/iterations:3/real_time"},
                                      {"BM_WriteBmp24/real_time", "BM_PlainWrite/real_time"}});
}
