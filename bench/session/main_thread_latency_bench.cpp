// The host's main thread while regions decode: the lateness of a timer
// procedure (armed for 10 ms again and again, as the refresh timer is) on
// the message loop, pumped as the host pumps it, while the shared decode
// pool decodes one new 1600 x 900 region of a 400000 x 400000 image after
// the other (asked for by another thread, as a renderer asks for a view's),
// against the same loop with nothing decoded.
//
// Each iteration runs the loop for a second; its time is the mean lateness
// of the timer in it. Benchmarks:
//   idle                 nothing decoded
//   decoding             regions decoded in pieces on the view threads (the hardware's)
//   decoding_threads_1   regions decoded on one thread each
// and the ratios of the two over idle, and of the pieces over one thread.
#include "ratio_main.h"
#include "registered_images.h"
#include "image/mrsid_image.h"
#include "tiles/image_readers.h"
#include "tiles/tile_loader.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace {

using namespace benchsupport;

// The shortest interval a host timer takes (USER_TIMER_MINIMUM): a shorter one runs at this.
constexpr UINT kProbeIntervalMs = 10;

// The probe timer: how late it ran, summed.
struct Probe {
  Clock::time_point due;   // when it should run next
  double lateSeconds = 0;  // summed lateness
  std::int64_t runs = 0;   // times it ran
  UINT_PTR id = 0;         // the armed timer
};
Probe g_probe;

void CALLBACK onProbe(HWND, UINT, UINT_PTR, DWORD) {
  g_probe.lateSeconds += std::max(0.0, secondsBetween(g_probe.due, Clock::now()));
  ++g_probe.runs;
  KillTimer(nullptr, g_probe.id);
  g_probe.due = Clock::now() + std::chrono::milliseconds(kProbeIntervalMs);
  g_probe.id = SetTimer(nullptr, 0, kProbeIntervalMs, onProbe);
}

// One image's loader on the shared pool, decoding regions as a renderer's does.
struct Decoding {
  explicit Decoding(const std::wstring& path) {
    benchsupport::require(image.open(path), "open the image");
    readers = std::make_unique<ImageReaders>(image, DecodePool::shared(), DecodePool::shared().viewThreadCount());
    loader = std::make_unique<TileLoader>(DecodePool::shared(), TileDecodeFn{},
                                          BlockGrid{512, image.m_width, image.m_height}, DecodeCalls::Concurrent,
                                          regionTileDecoderInto(*readers));
  }
  ~Decoding() {
    stop();
    loader.reset();
    readers.reset();
  }
  // Asks for one new region after the other on a thread of its own.
  void start() {
    feeder = std::thread([this] {
      for (std::int32_t n = 1; !stopping; ++n) {
        const OrvelleCore::CacheKey key{1.0, 100000 + (n % 100) * 1600, 100000 + (n / 100) * 900, 1600, 900};
        loader->beginGeneration(static_cast<std::uint64_t>(n));
        loader->requestRegion(key);
        while (!stopping && !loader->lookup(key) && !loader->takeFailure(key))
          std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  void stop() {
    stopping = true;
    if (feeder.joinable()) feeder.join();
  }

  MrSIDImage image;
  std::unique_ptr<ImageReaders> readers;
  std::unique_ptr<TileLoader> loader;
  std::thread feeder;
  std::atomic<bool> stopping{false};
};

void timerLatency(benchmark::State& state, bool decoding, int viewThreads) {
  const ViewThreads threads(viewThreads);
  testsupport::TempDir dir;
  benchsupport::writeRingsImage(dir.file("big.sid"), kImageSide);
  Decoding decodes(dir.wfile("big.sid"));
  if (decoding) decodes.start();

  double late = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    g_probe = Probe{};
    g_probe.due = Clock::now() + std::chrono::milliseconds(kProbeIntervalMs);
    g_probe.id = SetTimer(nullptr, 0, kProbeIntervalMs, onProbe);
    const auto start = Clock::now();
    while (secondsBetween(start, Clock::now()) < 1.0) {
      os_host::pumpMessages();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    KillTimer(nullptr, g_probe.id);
    state.SetIterationTime(g_probe.runs > 0 ? g_probe.lateSeconds / static_cast<double>(g_probe.runs) : 0);
    late += g_probe.lateSeconds;
    runs += g_probe.runs;
  }
  decodes.stop();
  state.counters["late_ms"] = runs > 0 ? late * 1e3 / static_cast<double>(runs) : 0;
  state.counters["view_threads"] = DecodePool::shared().viewThreadCount();
}

// Seven seconds each, as seven repetitions of one: the ratios take the
// median second, as the lateness of a few tens of microseconds is at the
// mercy of the machine's other work.
BENCHMARK_CAPTURE(timerLatency, idle, false, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(7);
BENCHMARK_CAPTURE(timerLatency, decoding, true, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(7);
BENCHMARK_CAPTURE(timerLatency, decoding_threads_1, true, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithRatios(
      argc, argv,
      {{"timerLatency/decoding/iterations:1/repeats:7/manual_time", "timerLatency/idle/iterations:1/repeats:7/manual_time"},
       {"timerLatency/decoding_threads_1/iterations:1/repeats:7/manual_time", "timerLatency/idle/iterations:1/repeats:7/manual_time"},
       {"timerLatency/decoding/iterations:1/repeats:7/manual_time",
        "timerLatency/decoding_threads_1/iterations:1/repeats:7/manual_time"}});
}
