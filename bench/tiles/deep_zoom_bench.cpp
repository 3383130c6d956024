// The deep-zoom renderer from a view change to the detail picture handed to
// its drawable, for one 400000 x 400000 image seen on a 1600 x 900 screen at
// 1, 1/4 and 1/256 screen pixels per source pixel. Each iteration pans to a
// region not decoded before; the overview is delivered beforehand.
//
// Counters, each against the decode of that region timed inside the loader's
// worker in the same iteration:
//   x_decode_rest     (view change to detail on the drawable, minus the decode) / decode
//   x_decode_copy     copy of the decoded bytes into a cache tile / decode
//   x_decode_compose  composition of that tile to the composed size / decode
//   decoded_per_screen  decoded pixels / screen pixels
#include "arx/host_transients.h"
#include "bench_require.h"
#include "image_drawing.h"
#include "image/mrsid_image.h"
#include "png_writer.h"
#include "sidfile/sid_writer.h"
#include "temp_dir.h"
#include "tiles/compose_tile.h"
#include "tiles/deep_zoom_renderer.h"
#include "tiles/region_tile_decoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using OrvelleCore::CacheKey;
using OrvelleCore::CachedTile;

constexpr std::int32_t kImageSide = 400000;
constexpr int kScreenW = 1600, kScreenH = 900;

double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The image's decode, timed per key on the worker.
class TimedDecoder {
 public:
  explicit TimedDecoder(MrSIDImage& image) : image(image) {}

  TileDecodeFn fn() {
    return [this](const CacheKey& key, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
      const auto t0 = Clock::now();
      auto pixels = decodeRegionTile(image, key, bytes, w, h);
      const double seconds = secondsBetween(t0, Clock::now());
      std::lock_guard<std::mutex> lock(mutex);
      timings[key] = {seconds, static_cast<double>(w) * h};
      return pixels;
    };
  }
  // Seconds and decoded pixels of `key`'s last decode; zeros if none.
  std::pair<double, double> timing(const CacheKey& key) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = timings.find(key);
    return found == timings.end() ? std::pair<double, double>{0, 0} : found->second;
  }

 private:
  MrSIDImage& image;                                     // decoded; outlives the decoder
  std::mutex mutex;                                      // guards timings
  std::map<CacheKey, std::pair<double, double>> timings;  // per key: seconds, pixels
};

// The image, a drawing holding it (one drawing unit a source pixel) and a
// host copy small enough that every scale asks for detail.
struct ImageScene {
  ImageScene() {
    benchsupport::writeRingsImage(dir.file("big.sid"), kImageSide);
    benchsupport::require(image.open(dir.wfile("big.sid")), "open the image");
    test_png::write(dir.file("host.png"), 100, 100);  // the writer's limit is one stored block
    entityId = drawing.addImage(dir.wfile("host.png"), origin, u, v);
    benchsupport::require(!entityId.isNull(), "add the image");
  }

  testsupport::TempDir dir;            // the image and its host copy
  MrSIDImage image;                    // the image decoded
  testsupport::ImageDrawing drawing;  // current drawing holding the entity
  AcGePoint3d origin{0, 0, 0};         // lower-left corner of the image
  AcGeVector3d u{kImageSide, 0, 0};    // width vector
  AcGeVector3d v{0, kImageSide, 0};    // height vector
  AcDbObjectId entityId;               // the raster entity
};

ImageScene& scene() {
  static ImageScene instance;
  return instance;
}

// The screen centred on (cx, cy) source pixels (y from the top) at `scale`.
void viewAt(DeepZoomRenderer& renderer, double cx, double cy, double scale) {
  ImageScene& s = scene();
  const double halfW = kScreenW / scale / 2, halfH = kScreenH / scale / 2;
  const double x0 = std::max(0.0, cx - halfW), x1 = std::min<double>(kImageSide, cx + halfW);
  const double y0 = std::max(0.0, cy - halfH), y1 = std::min<double>(kImageSide, cy + halfH);
  const PixelRect pixels{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                         static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
  const PlaneRect plane{cx - halfW, kImageSide - (cy + halfH), cx + halfW, kImageSide - (cy - halfH)};
  renderer.updateView(pixels, scale, s.origin, s.u, s.v, plane);
}

void awaitDetail(DeepZoomRenderer& renderer) {
  while (renderer.isAwaitingTile() || !renderer.isOverviewDelivered()) {
    std::this_thread::yield();
    renderer.poll();
  }
}

void viewToDetail(benchmark::State& state, double scale) {
  ImageScene& s = scene();
  TimedDecoder decoder(s.image);
  DeepZoomRenderer renderer(s.image, DecodePool::shared(), s.entityId, decoder.fn());
  // Centres pan by more than a screen per iteration, cycling within the image.
  const double stepX = std::min(kImageSide / 4.0, 1.5 * kScreenW / scale);
  const double stepY = 1.5 * 256;
  viewAt(renderer, kImageSide / 2.0, kImageSide / 2.0, scale);
  awaitDetail(renderer);

  double decodeSeconds = 0, restSeconds = 0, copySeconds = 0, composeSeconds = 0, decodedPixels = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    const double cx = kImageSide / 4.0 + std::fmod(n * stepX, kImageSide / 2.0);
    const double cy = kImageSide / 4.0 + std::fmod(n * stepY, kImageSide / 2.0);
    const auto t0 = Clock::now();
    viewAt(renderer, cx, cy, scale);
    awaitDetail(renderer);
    const auto t1 = Clock::now();
    const auto [decode, pixels] = decoder.timing(renderer.regionKey());
    benchsupport::require(decode > 0, "the region was decoded");
    decodeSeconds += decode;
    decodedPixels += pixels;
    restSeconds += secondsBetween(t0, t1) - decode;
    state.SetIterationTime(secondsBetween(t0, t1));

    // The copy and composition the renderer did, again on the same region.
    std::uint64_t bytes = 0;
    std::int32_t w = 0, h = 0;
    auto decoded = decodeRegionTile(s.image, renderer.regionKey(), bytes, w, h);
    benchsupport::require(decoded != nullptr, "decode the region again");
    const auto c0 = Clock::now();
    CachedTile tile;
    tile.pixels.assign(decoded.get(), decoded.get() + bytes);
    tile.width = w;
    tile.height = h;
    benchmark::DoNotOptimize(tile.pixels.data());
    const auto c1 = Clock::now();
    auto composed = composeTile(tile, renderer.composedWidth(), renderer.composedHeight(), 50, 50, 0);
    benchmark::DoNotOptimize(composed.data());
    const auto c2 = Clock::now();
    copySeconds += secondsBetween(c0, c1);
    composeSeconds += secondsBetween(c1, c2);
  }
  state.counters["x_decode_rest"] = restSeconds / decodeSeconds;
  state.counters["x_decode_copy"] = copySeconds / decodeSeconds;
  state.counters["x_decode_compose"] = composeSeconds / decodeSeconds;
  state.counters["decode_ms"] = decodeSeconds * 1e3 / static_cast<double>(n);
  state.counters["decoded_per_screen"] = decodedPixels / static_cast<double>(n) / (kScreenW * kScreenH);
  arx_test::resetTransients();
}

BENCHMARK_CAPTURE(viewToDetail, scale_1, 1.0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(viewToDetail, scale_1_4, 0.25)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(viewToDetail, scale_1_256, 1.0 / 256)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
