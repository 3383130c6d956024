// Peak memory of a mosaic: 64 images of 5000 x 5000 in an 8 x 8 grid (one
// drawing unit a source pixel) on a 1600 x 900 screen, seen whole after a
// zoom to extents, then panned across at 1/4 screen pixel per source pixel,
// each view left to settle through the refresh timer and the message loop.
//
// Counters (one iteration; the peak is the process's own, VmHWM):
//   peak_MiB                 resident peak after the run
//   x_screen_and_overviews   peak / (screen pixels + every image's overview) x 4 bytes
//   over_2GiB                1 when the peak passes 2 GiB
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
#include "tiles/deep_zoom_levels.h"
#include "tiles/deep_zoom_renderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kGrid = 8;
constexpr std::int32_t kSide = 5000;
constexpr int kScreenW = 1600, kScreenH = 900;

// VmHWM of this process in bytes; 0 when it cannot be read.
double peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  return 0;
}

void settle(AcDbDatabase* database, double x, double y, double height) {
  benchsupport::require(arx_host::setCurrentView(database, {{x, y}, height}), "set the view");
  noteViewChange();
  // The timer stops re-arming once every renderer has its tiles.
  benchsupport::require(os_host::runMessageLoopUntilIdle(600000), "the views settle");
}

void mosaicPeakMemory(benchmark::State& state) {
  arx_host::setScreenSize({kScreenW, kScreenH});
  testsupport::TempDir dir;
  testsupport::ImageDrawing drawing;
  test_png::write(dir.file("host.png"), 100, 100);
  SessionRegistry& registry = SessionRegistry::instance();
  for (int row = 0; row < kGrid; ++row)
    for (int column = 0; column < kGrid; ++column) {
      const std::string name = "tile" + std::to_string(row * kGrid + column) + ".sid";
      sidfile::ImageSpec spec;
      spec.width = kSide;
      spec.height = kSide;
      spec.bands = 3;
      std::string error;
      benchsupport::require(sidfile::writeProcedural(dir.file(name), spec, "rings", &error), error.c_str());
      const AcGePoint3d origin{static_cast<double>(column) * kSide, static_cast<double>(row) * kSide, 0};
      const AcDbObjectId id = drawing.addImage(dir.wfile("host.png"), origin, {kSide, 0, 0}, {0, kSide, 0});
      benchsupport::require(!id.isNull(), "add an image");
      benchsupport::require(registry.registerSession(id, dir.wfile(name), origin, {kSide, 0, 0}, {0, kSide, 0}),
                            "register a session");
    }
  resetRefreshTimer();

  const double extent = static_cast<double>(kGrid) * kSide;
  for (auto _ : state) {
    settle(drawing.database, extent / 2, extent / 2, extent);  // zoom to extents
    const double height = kScreenH * 4.0;                       // 1/4 screen pixel per unit
    for (double x = 0; x <= extent; x += kScreenW * 4.0) settle(drawing.database, x, extent / 2, height);
  }

  const double peak = peakResidentBytes();
  const double overview = chooseOverviewMag(kSide) * kSide;
  const double shown = (static_cast<double>(kScreenW) * kScreenH + kGrid * kGrid * overview * overview) * 4;
  state.counters["peak_MiB"] = peak / (1 << 20);
  state.counters["x_screen_and_overviews"] = peak / shown;
  state.counters["over_2GiB"] = peak > 2.0 * (1u << 30) ? 1 : 0;
  disarmRefreshTimer();
  registry.clearAll();
  arx_test::resetTransients();
}

BENCHMARK(mosaicPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
