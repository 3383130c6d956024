// Tile composition and the tile cache, each against a baseline timed in the
// same iterations: memcpy of the composed bytes, and a plain std::map lookup.
// The counter "x_baseline" is the ratio of the two times. Where OpenCV is
// installed, composition also against its bilinear resize of the same tile
// on one thread, counter "x_opencv".
#include "tiles/compose_tile.h"
#include "tiles/tile_cache.h"

#include <benchmark/benchmark.h>

#ifdef VELTRANE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using OrvelleCore::CachedTile;
using OrvelleCore::CacheKey;

double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

CachedTile randomTile(int width, int height) {
  CachedTile tile;
  tile.width = width;
  tile.height = height;
  tile.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  std::mt19937 random(1);
  for (auto& b : tile.pixels) b = static_cast<std::uint8_t>(random());
  return tile;
}

// composeTile of a tile to a screen size; memcpy of the same number of output
// bytes runs in every iteration right after it, between warm buffers.
void composeAgainstMemcpy(benchmark::State& state, int tileSide, int outW, int outH, int brightness, int contrast,
                          int fade) {
  const CachedTile tile = randomTile(tileSide, tileSide);
  const size_t bytes = static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4;
  std::vector<std::uint8_t> from(bytes, 1), to(bytes, 2);
  double composeSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ComposedPixels out = composeTile(tile, outW, outH, brightness, contrast, fade);
    benchmark::DoNotOptimize(out.data());
    const auto t1 = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    composeSeconds += secondsBetween(t0, t1);
    copySeconds += secondsBetween(t1, t2);
    state.SetIterationTime(secondsBetween(t0, t1));
  }
  state.counters["x_baseline"] = composeSeconds / copySeconds;
  state.counters["memcpy_ms"] = copySeconds * 1e3 / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

BENCHMARK_CAPTURE(composeAgainstMemcpy, tile2048_to_2560x1440_neutral, 2048, 2560, 1440, 50, 50, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(composeAgainstMemcpy, tile2048_to_2560x1440_adjusted, 2048, 2560, 1440, 70, 35, 40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(composeAgainstMemcpy, tile1024_to_1024x1024_neutral, 1024, 1024, 1024, 50, 50, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(composeAgainstMemcpy, tile1024_to_1024x1024_adjusted, 1024, 1024, 1024, 70, 35, 40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#ifdef VELTRANE_BENCH_OPENCV
// composeTile of a tile to a screen size, and in every iteration right after
// it cv::resize (bilinear, one thread) of the same tile to the same size.
// Each call makes a new output, as composition does (neither is zeroed first).
void composeAgainstOpenCv(benchmark::State& state, int tileSide, int outW, int outH, int brightness, int contrast,
                          int fade) {
  cv::setNumThreads(1);
  const CachedTile tile = randomTile(tileSide, tileSide);
  const cv::Mat source(tileSide, tileSide, CV_8UC4, const_cast<std::uint8_t*>(tile.pixels.data()));
  double composeSeconds = 0, resizeSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ComposedPixels out = composeTile(tile, outW, outH, brightness, contrast, fade);
    benchmark::DoNotOptimize(out.data());
    const auto t1 = Clock::now();
    cv::Mat resized;
    cv::resize(source, resized, cv::Size(outW, outH), 0, 0, cv::INTER_LINEAR);
    benchmark::DoNotOptimize(resized.data);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    composeSeconds += secondsBetween(t0, t1);
    resizeSeconds += secondsBetween(t1, t2);
    state.SetIterationTime(secondsBetween(t0, t1));
  }
  state.counters["x_opencv"] = composeSeconds / resizeSeconds;
  state.counters["opencv_ms"] = resizeSeconds * 1e3 / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(composeAgainstOpenCv, tile2048_to_2560x1440_neutral, 2048, 2560, 1440, 50, 50, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(composeAgainstOpenCv, tile2048_to_2560x1440_adjusted, 2048, 2560, 1440, 70, 35, 40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// 2/3 by 2/3: the ratio that puts the most samples on exact halves in real
// numbers with weights single precision cannot hold exactly, each of them
// recomputed in doubles.
BENCHMARK_CAPTURE(composeAgainstOpenCv, tile1024_to_1536x1536_neutral, 1024, 1536, 1536, 50, 50, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(composeAgainstOpenCv, tile1024_to_1536x1536_adjusted, 1024, 1536, 1536, 70, 35, 40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

constexpr int kEntries = 1000;
constexpr size_t kTileBytes = 64;

CacheKey keyOf(int n) { return CacheKey{0.25, (n % 40) * 512, (n / 40) * 512, 512, 512}; }

std::shared_ptr<const CachedTile> smallTile() {
  auto tile = std::make_shared<CachedTile>();
  tile->pixels.assign(kTileBytes, 0);
  tile->width = 4;
  tile->height = 4;
  return tile;
}

// Each iteration is 1000 operations; ns_per_get and ns_per_put give one.

// TileCache::get hits at 1000 entries, in a scattered order, against
// std::map::find of the same keys in a map of the same size.
void cacheGetAgainstMapFind(benchmark::State& state) {
  TileCache cache(kEntries * kTileBytes);
  std::map<CacheKey, std::shared_ptr<const CachedTile>> plain;
  for (int n = 0; n < kEntries; ++n) {
    cache.put(keyOf(n), smallTile());
    plain.emplace(keyOf(n), smallTile());
  }
  std::vector<CacheKey> order;
  for (int n = 0; n < kEntries; ++n) order.push_back(keyOf((n * 617) % kEntries));
  double getSeconds = 0, findSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const CacheKey& k : order) benchmark::DoNotOptimize(cache.get(k));
    const auto t1 = Clock::now();
    for (const CacheKey& k : order) benchmark::DoNotOptimize(plain.find(k)->second);
    const auto t2 = Clock::now();
    getSeconds += secondsBetween(t0, t1);
    findSeconds += secondsBetween(t1, t2);
    state.SetIterationTime(secondsBetween(t0, t1));
  }
  state.counters["x_baseline"] = getSeconds / findSeconds;
  state.counters["ns_per_get"] = getSeconds * 1e9 / (static_cast<double>(state.iterations()) * kEntries);
}
BENCHMARK(cacheGetAgainstMapFind)->UseManualTime()->Unit(benchmark::kMicrosecond);

// TileCache::put of a new key into a full cache of 1000 entries (each put
// evicts one), against std::map insert and erase of a key in a map of the
// same size.
void cachePutAgainstMapInsert(benchmark::State& state) {
  TileCache cache(kEntries * kTileBytes);
  std::map<CacheKey, std::shared_ptr<const CachedTile>> plain;
  for (int n = 0; n < kEntries; ++n) {
    cache.put(keyOf(n), smallTile());
    plain.emplace(keyOf(n), smallTile());
  }
  const auto tile = smallTile();
  int next = kEntries;
  double putSeconds = 0, mapSeconds = 0;
  for (auto _ : state) {
    const int first = next;
    const auto t0 = Clock::now();
    for (int i = 0; i < kEntries; ++i) cache.put(keyOf(next++), tile);
    const auto t1 = Clock::now();
    for (int i = 0; i < kEntries; ++i) {
      plain.emplace(keyOf(first + i), tile);
      plain.erase(keyOf(first + i - kEntries));
    }
    const auto t2 = Clock::now();
    putSeconds += secondsBetween(t0, t1);
    mapSeconds += secondsBetween(t1, t2);
    state.SetIterationTime(secondsBetween(t0, t1));
  }
  state.counters["x_baseline"] = putSeconds / mapSeconds;
  state.counters["ns_per_put"] = putSeconds * 1e9 / (static_cast<double>(state.iterations()) * kEntries);
}
BENCHMARK(cachePutAgainstMapInsert)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
