// A mosaic of 4, 64 and 256 images of 4096 x 4096 side by side (one drawing
// unit a source pixel) on a 1600 x 900 screen. Each image's host copy is
// 1024 x 1024 (a quarter of its resolution, as the host keeps large images),
// so that a view finer than a quarter screen pixel per pixel decodes detail.
// Zoomed to extents (the host copies serve), onto the four images at the
// mosaic's centre at 1/2 screen pixel per pixel, panned across in four steps,
// then zoomed in to 2 screen pixels per pixel; each view brought to rest
// through the refresh timer and the message loop, on the real clock.
//
// Counters, one iteration per mosaic, each against its baseline in the same run:
//   host_copies_MiB          resident growth from loading the drawing's host copies
//   sessions_MiB             resident growth from opening every image's deep zoom
//   cache_MiB, pictures_MiB  most decoded tiles cached and composed pictures held, at rest
//   x_host_alone             resident peak / resident with the host copies alone
//   x_cache_and_pictures     (peak - host copies alone) / (tile cache + picture bound)
//   x_pool_plus_1            most threads of the process / (decode pool + 1)
//   x_rest_goal_worst        worst view: time to rest / (150 ms + 1.2 x decode)
//   x_rest_goal_last         the last view (zoom in) likewise
//   last_rest_ms, last_decode_ms   that view's time to rest, its regions' decode alone
//   last_quiet_ms            that view's time until the pool is idle (overviews decoded)
// The decode alone is the visible regions of that view decoded one after
// the other by the renderer's own decode, once the view is at rest and the
// pool idle; the whole-image overviews the renderers also decode, after
// every region, are not part of it.
#include "arx/host_documents.h"
#include "arx/host_transients.h"
#include "arx/host_views.h"
#include "bench_require.h"
#include "image_drawing.h"
#include "os/message_loop.h"
#include "session/refresh_timer.h"
#include "session/session_registry.h"
#include "temp_dir.h"
#include "tiles/decode_pool.h"
#include "tiles/deep_zoom_renderer.h"
#include "tiles/picture_budget.h"
#include "tiles/region_tile_decoder.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kSide = 4096;
constexpr int kHostSide = 1024;
constexpr int kScreenW = 1600, kScreenH = 900;
constexpr double kDebounceSeconds = 0.150;

// A field of /proc/self/status ("VmHWM:", "VmRSS:", "Threads:") as a number
// (kB for memory); 0 when it cannot be read.
double statusField(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size()));
  return 0;
}
double residentBytes() { return statusField("VmRSS:") * 1024.0; }
double peakResidentBytes() { return statusField("VmHWM:") * 1024.0; }
double threadCount() { return statusField("Threads:"); }

// A side x side 24-bit BMP of one grey, the images' host copy (the host
// reads BMP itself).
void writeHostCopy(const std::string& path, std::int32_t side) {
  const std::uint32_t row = static_cast<std::uint32_t>(side) * 3, data = row * static_cast<std::uint32_t>(side);
  std::string bytes = "BM";
  auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(54 + data, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(side), 4);
  put(static_cast<std::uint32_t>(side), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(data, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  bytes.append(data, static_cast<char>(0x80));
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Starts the resident peak afresh at the resident size now.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The view centred on (x, y), `height` drawing units high, brought to rest;
// the seconds it took from the change, and (when asked for) until the pool
// had also decoded the overviews, which go on after the rest.
double settle(AcDbDatabase* database, double x, double y, double height, double* poolQuiet = nullptr) {
  const auto t0 = Clock::now();
  benchsupport::require(arx_host::setCurrentView(database, {{x, y}, height}), "set the view");
  noteViewChange();
  benchsupport::require(os_host::runMessageLoopUntilIdle(600000), "the view comes to rest");
  const double rest = secondsSince(t0);
  if (poolQuiet != nullptr) {
    for (int i = 0; i < 600000 && !DecodePool::shared().isIdle(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    benchsupport::require(DecodePool::shared().isIdle(), "the pool goes quiet");
    *poolQuiet = secondsSince(t0);
  }
  return rest;
}

// Decodes, one after the other, the region of every image showing detail now.
double decodeVisibleRegionsAlone() {
  double seconds = 0;
  int regions = 0;
  SessionRegistry::instance().forEachSession([&](DeepZoomSession& session) {
    const DeepZoomRenderer& renderer = *session.renderer;
    if (!renderer.tileDrawable().isShown()) return;
    benchsupport::require(!renderer.isAwaitingTile(), "every visible region has arrived");
    std::uint64_t bytes = 0;
    std::int32_t w = 0, h = 0;
    const auto t0 = Clock::now();
    auto decoded = decodeRegionTile(*session.image, renderer.regionKey(), bytes, w, h);
    seconds += secondsSince(t0);
    benchsupport::require(decoded != nullptr, "decode a region alone");
    ++regions;
  });
  benchsupport::require(regions > 0, "the view shows detail");
  return seconds;
}

void mosaic(benchmark::State& state) {
  const int grid = static_cast<int>(state.range(0));
  arx_host::setScreenSize({kScreenW, kScreenH});
  testsupport::TempDir dir;
  static_assert(kHostSide * 3 % 4 == 0, "BMP rows need no padding");
  writeHostCopy(dir.file("host.bmp"), kHostSide);
  for (int i = 0; i < grid * grid; ++i) benchsupport::writeRingsImage(dir.file("tile" + std::to_string(i) + ".sid"), kSide);

  malloc_trim(0);
  const double before = residentBytes();
  testsupport::ImageDrawing drawing;
  std::vector<AcDbObjectId> ids;
  for (int i = 0; i < grid * grid; ++i) {
    const AcGePoint3d origin{static_cast<double>(i % grid) * kSide, static_cast<double>(i / grid) * kSide, 0};
    ids.push_back(drawing.addImage(dir.wfile("host.bmp"), origin, {kSide, 0, 0}, {0, kSide, 0}));
    benchsupport::require(!ids.back().isNull(), "add an image");
  }
  const double hostAlone = residentBytes();
  resetPeak();
  const double threadsBefore = threadCount();

  SessionRegistry& registry = SessionRegistry::instance();
  for (int i = 0; i < grid * grid; ++i) {
    const AcGePoint3d origin{static_cast<double>(i % grid) * kSide, static_cast<double>(i / grid) * kSide, 0};
    benchsupport::require(registry.registerSession(ids[static_cast<std::size_t>(i)],
                                                   dir.wfile("tile" + std::to_string(i) + ".sid"), origin,
                                                   {kSide, 0, 0}, {0, kSide, 0}),
                          "register a session");
  }
  resetRefreshTimer();
  const double sessionsOpen = residentBytes();

  const double extent = static_cast<double>(grid) * kSide;
  const double centre = extent / 2;
  double mostThreads = threadCount(), worstToGoal = 0, lastRest = 0, lastDecode = 0, lastQuiet = 0;
  double mostCached = 0, mostPictures = 0;
  auto timed = [&](double x, double y, double height) {
    double quiet = 0;
    const double rest = settle(drawing.database, x, y, height, &quiet);
    mostThreads = std::max(mostThreads, threadCount());
    mostCached = std::max(mostCached, static_cast<double>(DecodePool::shared().cachedBytes()));
    mostPictures = std::max(mostPictures, static_cast<double>(PictureBudget::shared().heldBytes()));
    const double decode = decodeVisibleRegionsAlone();
    worstToGoal = std::max(worstToGoal, rest / (kDebounceSeconds + 1.2 * decode));
    lastRest = rest;
    lastDecode = decode;
    lastQuiet = quiet;
  };
  for (auto _ : state) {
    settle(drawing.database, centre, centre, extent);  // to extents: the host copies serve
    mostThreads = std::max(mostThreads, threadCount());
    const double half = kScreenH * 2.0;  // 1/2 screen pixel per pixel
    timed(centre, centre, half);
    // Towards the lower-left, ending with the screen's edge on the mosaic's.
    const double dx = (centre - kScreenW) / 4, dy = (centre - kScreenH) / 4;
    for (int step = 1; step <= 4; ++step) timed(centre - step * dx, centre - step * dy, half);
    timed(centre, centre, kScreenH / 2.0);  // 2 screen pixels per pixel
  }

  const double peak = peakResidentBytes();
  const double budgets = static_cast<double>(DecodePool::kDefaultCacheBudget + PictureBudget::kDefaultBound);
  state.counters["images"] = grid * grid;
  state.counters["host_copies_MiB"] = (hostAlone - before) / (1 << 20);
  state.counters["sessions_MiB"] = (sessionsOpen - hostAlone) / (1 << 20);
  state.counters["cache_MiB"] = mostCached / (1 << 20);
  state.counters["pictures_MiB"] = mostPictures / (1 << 20);
  state.counters["x_host_alone"] = peak / hostAlone;
  state.counters["x_cache_and_pictures"] = (peak - hostAlone) / budgets;
  state.counters["x_pool_plus_1"] =
      (mostThreads - threadsBefore + 1) / (DecodePool::shared().viewThreadCount() + 1);
  state.counters["x_rest_goal_worst"] = worstToGoal;
  state.counters["x_rest_goal_last"] = lastRest / (kDebounceSeconds + 1.2 * lastDecode);
  state.counters["last_rest_ms"] = lastRest * 1e3;
  state.counters["last_decode_ms"] = lastDecode * 1e3;
  state.counters["last_quiet_ms"] = lastQuiet * 1e3;

  disarmRefreshTimer();
  registry.clearAll();
  arx_test::resetTransients();
  arx_host::closeAllDocuments();
  malloc_trim(0);
}

// Images a side: 2 x 2, 8 x 8 and 16 x 16.
BENCHMARK(mosaic)->Arg(2)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
