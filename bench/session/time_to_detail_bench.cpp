// Time to detail: from the last view change to the detail picture on the
// drawable, in real time, through the session registry and the refresh timer
// (150 ms after the last change) run by a message loop that sleeps until
// its next timer falls due, as the host's waits for its next message (not
// taking a processor from the decodes in between), on a 1600 x 900
// screen, for a 400000 x 400000 image and for a mosaic of 64 images of
// 50000 x 50000 (8 x 8, the same 400000 square; each view centred on a
// corner where four images meet). Each iteration moves to a view not decoded
// before. The region a view waits for is decoded in pieces on the pool's view
// threads: the hardware's, or forced to 2, 4 and 8 (threads_2, threads_4,
// threads_8), or to 1 (threads_1: one thread a region, as without pieces).
//
// Counters, against the decode of the same regions alone on one thread
// (after the run of the iteration, by the renderer's decode of a whole
// region in one call, one region after the other):
//   x_decode             time to detail / decode
//   x_decode_after_150ms (time to detail - 150 ms) / decode
// and for a pan by a tenth of the screen (below):
//   x_region_decode_after_150ms (time to detail - 150 ms) / decode of the whole region
#include "registered_images.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace benchsupport;

// Views at 1.5 screens' steps through the middle of the image (`across` 1),
// or on the corners of the mosaic's images in turn, each at a new offset.
void timeToDetail(benchmark::State& state, int across, double scale, int viewThreads) {
  const ViewThreads threads(viewThreads);
  RegisteredImages images(across);
  // Every image seen once, so that each has its overview before the timing.
  const double overall = across == 1 ? scale : 0.9 * kScreenW / kImageSide;
  look(images, kImageSide / 2.0, kImageSide / 2.0, overall);
  pumpUntilDetail(images, images.shownBy(kImageSide / 2.0, kImageSide / 2.0, overall), images.regionKeys());
  pumpUntilQuiet();

  double detailSeconds = 0, decodeSeconds = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    double x = 0, y = 0;
    if (across == 1) {
      x = kImageSide / 4.0 + std::fmod(static_cast<double>(n) * 1.5 * kScreenW / scale, kImageSide / 2.0);
      y = kImageSide / 4.0 + std::fmod(static_cast<double>(n) * 1.5 * kScreenH / scale, kImageSide / 2.0);
    } else {
      const std::int64_t inner = across - 1;
      const std::int64_t corner = n % (inner * inner);
      const double shift = static_cast<double>(n / (inner * inner)) * 0.25 * kScreenW / scale;
      x = static_cast<double>(1 + corner % inner) * images.side + shift;
      y = static_cast<double>(1 + corner / inner) * images.side + shift;
    }
    const std::vector<std::size_t> shown = images.shownBy(x, y, scale);
    const std::vector<OrvelleCore::CacheKey> before = images.regionKeys();
    look(images, x, y, scale);
    const auto t0 = Clock::now();
    pumpUntilDetail(images, shown, before);
    const double seconds = secondsBetween(t0, Clock::now());
    state.SetIterationTime(seconds);
    detailSeconds += seconds;

    pumpUntilQuiet();
    decodeSeconds += decodeRegionsAloneSeconds(images, shown);
  }
  state.counters["x_decode"] = detailSeconds / decodeSeconds;
  state.counters["x_decode_after_150ms"] = (detailSeconds - kDebounceSeconds * static_cast<double>(n)) / decodeSeconds;
  state.counters["decode_ms"] = decodeSeconds * 1e3 / static_cast<double>(n);
  state.counters["view_threads"] = DecodePool::shared().viewThreadCount();
}

// A pan by a tenth of the screen's width, again and again in one direction:
// the detail of each view after the debounce, against the decode of that
// view's whole region (which the pan must not repeat).
void panByATenth(benchmark::State& state, double scale) {
  RegisteredImages image(1);
  const std::vector<std::size_t> shown{0};
  const double x0 = kImageSide / 2.0, y = kImageSide / 2.0;
  look(image, x0, y, scale);
  pumpUntilDetail(image, shown, image.regionKeys());

  double afterDebounceSeconds = 0, decodeSeconds = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    const std::vector<OrvelleCore::CacheKey> before = image.regionKeys();
    look(image, x0 + static_cast<double>(n) * kScreenW / 10.0 / scale, y, scale);
    const auto t0 = Clock::now();
    pumpUntilDetail(image, shown, before);
    const double seconds = secondsBetween(t0, Clock::now());
    state.SetIterationTime(seconds);
    afterDebounceSeconds += seconds - kDebounceSeconds;

    decodeSeconds += decodeRegionsAloneSeconds(image, shown);
  }
  state.counters["x_region_decode_after_150ms"] = afterDebounceSeconds / decodeSeconds;
  state.counters["decode_ms"] = decodeSeconds * 1e3 / static_cast<double>(n);
}

#define TIME_TO_DETAIL(name, across, scale, threads) \
  BENCHMARK_CAPTURE(timeToDetail, name, across, scale, threads)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0)
TIME_TO_DETAIL(scale_1, 1, 1.0, 0);
TIME_TO_DETAIL(scale_1_4, 1, 0.25, 0);
TIME_TO_DETAIL(mosaic_scale_1, 8, 1.0, 0);
TIME_TO_DETAIL(mosaic_scale_1_4, 8, 0.25, 0);
TIME_TO_DETAIL(scale_1_threads_1, 1, 1.0, 1);
TIME_TO_DETAIL(mosaic_scale_1_threads_1, 8, 1.0, 1);
TIME_TO_DETAIL(scale_1_threads_2, 1, 1.0, 2);
TIME_TO_DETAIL(scale_1_4_threads_2, 1, 0.25, 2);
TIME_TO_DETAIL(mosaic_scale_1_threads_2, 8, 1.0, 2);
TIME_TO_DETAIL(mosaic_scale_1_4_threads_2, 8, 0.25, 2);
TIME_TO_DETAIL(scale_1_threads_4, 1, 1.0, 4);
TIME_TO_DETAIL(scale_1_4_threads_4, 1, 0.25, 4);
TIME_TO_DETAIL(mosaic_scale_1_threads_4, 8, 1.0, 4);
TIME_TO_DETAIL(mosaic_scale_1_4_threads_4, 8, 0.25, 4);
TIME_TO_DETAIL(scale_1_threads_8, 1, 1.0, 8);
TIME_TO_DETAIL(scale_1_4_threads_8, 1, 0.25, 8);
TIME_TO_DETAIL(mosaic_scale_1_threads_8, 8, 1.0, 8);
TIME_TO_DETAIL(mosaic_scale_1_4_threads_8, 8, 0.25, 8);
BENCHMARK_CAPTURE(panByATenth, scale_1, 1.0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(panByATenth, scale_1_4, 0.25)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
