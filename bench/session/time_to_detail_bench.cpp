// Time to detail: from the last view change to the detail picture on the
// drawable, in real time, through the session registry and the refresh timer
// (150 ms after the last change) pumped by the message loop, for a 400000 x
// 400000 image on a 1600 x 900 screen. Each iteration pans to a view not
// decoded before.
//
// Counters, against the decode of the same region alone (after the run of the
// iteration, by the same decode the renderer uses):
//   x_decode             time to detail / decode
//   x_decode_after_150ms (time to detail - 150 ms) / decode
// and for a pan by a tenth of the screen (below):
//   x_region_decode_after_150ms (time to detail - 150 ms) / decode of the whole region
#include "arx/host_transients.h"
#include "arx/host_views.h"
#include "bench_require.h"
#include "image_drawing.h"
#include "os/message_loop.h"
#include "png_writer.h"
#include "session/refresh_timer.h"
#include "session/session_registry.h"
#include "sidfile/sid_writer.h"
#include "temp_dir.h"
#include "tiles/deep_zoom_renderer.h"
#include "tiles/region_tile_decoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kImageSide = 400000;
constexpr int kScreenW = 1600, kScreenH = 900;
constexpr double kDebounceSeconds = 0.150;

double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The image in a current drawing, one drawing unit a source pixel, with its
// session registered and the timer fresh.
struct RegisteredImage {
  RegisteredImage() {
    arx_host::setScreenSize({kScreenW, kScreenH});
    benchsupport::writeRingsImage(dir.file("big.sid"), kImageSide);
    test_png::write(dir.file("host.png"), 100, 100);
    entityId = drawing.addImage(dir.wfile("host.png"), {0, 0, 0}, {kImageSide, 0, 0}, {0, kImageSide, 0});
    benchsupport::require(!entityId.isNull(), "add the image");
    benchsupport::require(SessionRegistry::instance().registerSession(entityId, dir.wfile("big.sid"), {0, 0, 0},
                                                                      {kImageSide, 0, 0}, {0, kImageSide, 0}),
                          "register the session");
    resetRefreshTimer();
  }
  ~RegisteredImage() {
    disarmRefreshTimer();
    SessionRegistry::instance().clearAll();
    arx_test::resetTransients();
  }
  DeepZoomSession& session() { return *SessionRegistry::instance().find(entityId); }

  testsupport::TempDir dir;            // the image and its host copy
  testsupport::ImageDrawing drawing;  // current drawing holding the entity
  AcDbObjectId entityId;               // the raster entity
};

// Changes the view as the host does and tells the timer, as the editor
// reactor does on viewChanged.
void look(RegisteredImage& image, double x, double y, double scale) {
  benchsupport::require(arx_host::setCurrentView(image.drawing.database, {{x, y}, kScreenH / scale}), "set the view");
  noteViewChange();
}

// Pumps the message loop until the renderer shows detail of a region other
// than `before`.
void pumpUntilDetail(RegisteredImage& image, const OrvelleCore::CacheKey& before) {
  for (;;) {
    os_host::pumpMessages();
    const DeepZoomRenderer& renderer = *image.session().renderer;
    if (!(renderer.regionKey() == before) && !renderer.isAwaitingTile()) return;
    benchsupport::require(!renderer.hasGivenUpRegion(), "the region decodes");
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The view's region decoded once more, alone, by the renderer's own decode.
double decodeRegionAloneSeconds(RegisteredImage& image) {
  std::uint64_t bytes = 0;
  std::int32_t w = 0, h = 0;
  const auto t0 = Clock::now();
  auto decoded = decodeRegionTile(*image.session().image, image.session().renderer->regionKey(), bytes, w, h);
  const double seconds = secondsBetween(t0, Clock::now());
  benchsupport::require(decoded != nullptr, "decode the region alone");
  return seconds;
}

void timeToDetail(benchmark::State& state, double scale) {
  RegisteredImage image;
  const double step = 1.5 * kScreenW / scale;
  look(image, kImageSide / 2.0, kImageSide / 2.0, scale);
  pumpUntilDetail(image, {});

  double detailSeconds = 0, decodeSeconds = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    const OrvelleCore::CacheKey before = image.session().renderer->regionKey();
    const double x = kImageSide / 4.0 + std::fmod(n * step, kImageSide / 2.0);
    const double y = kImageSide / 4.0 + std::fmod(n * 1.5 * kScreenH / scale, kImageSide / 2.0);
    look(image, x, y, scale);
    const auto t0 = Clock::now();
    pumpUntilDetail(image, before);
    const double seconds = secondsBetween(t0, Clock::now());
    state.SetIterationTime(seconds);
    detailSeconds += seconds;

    decodeSeconds += decodeRegionAloneSeconds(image);
  }
  state.counters["x_decode"] = detailSeconds / decodeSeconds;
  state.counters["x_decode_after_150ms"] = (detailSeconds - kDebounceSeconds * static_cast<double>(n)) / decodeSeconds;
  state.counters["decode_ms"] = decodeSeconds * 1e3 / static_cast<double>(n);
}

// A pan by a tenth of the screen's width, again and again in one direction:
// the detail of each view after the debounce, against the decode of that
// view's whole region (which the pan must not repeat).
void panByATenth(benchmark::State& state, double scale) {
  RegisteredImage image;
  const double x0 = kImageSide / 2.0, y = kImageSide / 2.0;
  look(image, x0, y, scale);
  pumpUntilDetail(image, {});

  double afterDebounceSeconds = 0, decodeSeconds = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    const OrvelleCore::CacheKey before = image.session().renderer->regionKey();
    look(image, x0 + static_cast<double>(n) * kScreenW / 10.0 / scale, y, scale);
    const auto t0 = Clock::now();
    pumpUntilDetail(image, before);
    const double seconds = secondsBetween(t0, Clock::now());
    state.SetIterationTime(seconds);
    afterDebounceSeconds += seconds - kDebounceSeconds;

    decodeSeconds += decodeRegionAloneSeconds(image);
  }
  state.counters["x_region_decode_after_150ms"] = afterDebounceSeconds / decodeSeconds;
  state.counters["decode_ms"] = decodeSeconds * 1e3 / static_cast<double>(n);
}

BENCHMARK_CAPTURE(timeToDetail, scale_1, 1.0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(timeToDetail, scale_1_4, 0.25)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(panByATenth, scale_1, 1.0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(panByATenth, scale_1_4, 0.25)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
