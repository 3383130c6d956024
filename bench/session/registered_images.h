// Images of a deep-zoom benchmark in a current drawing with their sessions,
// views changed as the host changes them, and the message loop pumped until
// detail arrives; the pool's view threads forced for a benchmark.
#pragma once

#include "arx/host_transients.h"
#include "arx/host_views.h"
#include "bench_require.h"
#include "image_drawing.h"
#include "os/message_loop.h"
#include "png_writer.h"
#include "session/refresh_timer.h"
#include "session/session_registry.h"
#include "temp_dir.h"
#include "tiles/decode_pool.h"
#include "tiles/deep_zoom_renderer.h"
#include "tiles/region_tile_decoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kImageSide = 400000;    // the image's side, or the mosaic's
constexpr int kScreenW = 1600, kScreenH = 900;  // the host's screen
constexpr double kDebounceSeconds = 0.150;      // the refresh timer after the last view change

inline double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The instant a tick of the host's millisecond clock begins: the tick counts
// CLOCK_MONOTONIC's milliseconds, as steady_clock counts its nanoseconds.
inline Clock::time_point instantOfTick(std::uint64_t tick) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(tick)));
}

// Sleeps until the calling thread's next timer falls due, as the host's
// message loop waits for its next message; at most 5 ms, as the host's loop.
inline void sleepUntilNextTimer() {
  Clock::time_point until = Clock::now() + std::chrono::milliseconds(5);
  if (const auto next = os_host::nextTimerDue()) until = std::min(until, instantOfTick(*next));
  std::this_thread::sleep_until(until);
}

// The decode pool's threads forced for one benchmark as on a machine of
// `count` hardware threads (0: this one's), as they were again afterwards;
// set while no image is attached.
struct ViewThreads {
  explicit ViewThreads(int count) {
    // As on a machine of `count` hardware threads: one less for background requests.
    const int view = count > 0 ? count : DecodePool::defaultViewThreadCount();
    benchsupport::require(DecodePool::shared().setThreadCounts(std::clamp(view - 1, 1, 4), view),
                          "force the view threads");
  }
  ~ViewThreads() {
    DecodePool::shared().setThreadCounts(DecodePool::defaultThreadCount(), DecodePool::defaultViewThreadCount());
  }
};

// `across` x `across` images side by side filling a kImageSide square, one
// drawing unit a source pixel, in a current drawing, with their sessions
// registered and the timer fresh.
struct RegisteredImages {
  explicit RegisteredImages(int across) : side(kImageSide / across) {
    arx_host::setScreenSize({kScreenW, kScreenH});
    test_png::write(dir.file("host.png"), 100, 100);
    for (int row = 0; row < across; ++row) {
      for (int column = 0; column < across; ++column) {
        // Built step by step: the optimiser's overlap check misreads "a" + ... + "b".
        std::string name = "image";
        name += std::to_string(row * across + column);
        name += ".sid";
        benchsupport::writeRingsImage(dir.file(name), side);
        const AcGePoint3d corner(static_cast<double>(column) * side, static_cast<double>(row) * side, 0);
        const AcGeVector3d u(side, 0, 0), v(0, side, 0);
        const AcDbObjectId id = drawing.addImage(dir.wfile("host.png"), corner, u, v);
        benchsupport::require(!id.isNull(), "add the image");
        benchsupport::require(SessionRegistry::instance().registerSession(id, dir.wfile(name), corner, u, v),
                              "register the session");
        entityIds.push_back(id);
        corners.push_back(corner);
      }
    }
    resetRefreshTimer();
  }
  ~RegisteredImages() {
    disarmRefreshTimer();
    SessionRegistry::instance().clearAll();
    arx_test::resetTransients();
  }
  DeepZoomSession& session(std::size_t i) { return *SessionRegistry::instance().find(entityIds[i]); }
  std::vector<OrvelleCore::CacheKey> regionKeys() {
    std::vector<OrvelleCore::CacheKey> keys;
    for (std::size_t i = 0; i < entityIds.size(); ++i) keys.push_back(session(i).renderer->regionKey());
    return keys;
  }
  // The images a view centred on (x, y) at `scale` shows a part of.
  std::vector<std::size_t> shownBy(double x, double y, double scale) const {
    const double halfW = kScreenW / scale / 2, halfH = kScreenH / scale / 2;
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < corners.size(); ++i)
      if (corners[i].x < x + halfW && x - halfW < corners[i].x + side && corners[i].y < y + halfH &&
          y - halfH < corners[i].y + side)
        shown.push_back(i);
    return shown;
  }

  const std::int32_t side;              // each image's side in source pixels
  testsupport::TempDir dir;             // the images and their host copy
  testsupport::ImageDrawing drawing;    // current drawing holding the entities
  std::vector<AcDbObjectId> entityIds;  // the raster entities, row by row from the lower left
  std::vector<AcGePoint3d> corners;     // their lower-left corners
};

// Changes the view as the host does and tells the timer, as the editor
// reactor does on viewChanged.
inline void look(RegisteredImages& images, double x, double y, double scale) {
  benchsupport::require(arx_host::setCurrentView(images.drawing.database, {{x, y}, kScreenH / scale}), "set the view");
  noteViewChange();
}

// Runs the message loop until the renderers of `shown` show detail of a
// region other than the one each had in `before`.
inline void pumpUntilDetail(RegisteredImages& images, const std::vector<std::size_t>& shown,
                     const std::vector<OrvelleCore::CacheKey>& before) {
  for (;;) {
    os_host::pumpMessages();
    bool done = true;
    for (const std::size_t i : shown) {
      const DeepZoomRenderer& renderer = *images.session(i).renderer;
      benchsupport::require(!renderer.hasGivenUpRegion(), "the region decodes");
      done = done && !(renderer.regionKey() == before[i]) && !renderer.isAwaitingTile();
    }
    if (done) return;
    sleepUntilNextTimer();
  }
}

// Pumps the message loop until nothing is decoded any more (the overviews too).
inline void pumpUntilQuiet() {
  while (!DecodePool::shared().isIdle()) {
    os_host::pumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The regions of `shown` decoded once more, alone, one after the other on
// one thread, each by the renderer's own decode in one call.
inline double decodeRegionsAloneSeconds(RegisteredImages& images, const std::vector<std::size_t>& shown) {
  double seconds = 0;
  for (const std::size_t i : shown) {
    std::uint64_t bytes = 0;
    std::int32_t w = 0, h = 0;
    const auto t0 = Clock::now();
    auto decoded = decodeRegionTile(*images.session(i).image, images.session(i).renderer->regionKey(), bytes, w, h);
    seconds += secondsBetween(t0, Clock::now());
    benchsupport::require(decoded != nullptr, "decode the region alone");
  }
  return seconds;
}

}  // namespace benchsupport
