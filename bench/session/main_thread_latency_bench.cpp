// The host's main thread while regions decode: the lateness of a timer
// procedure (armed for 10 ms again and again, as the refresh timer is) on a
// message loop that sleeps until the timer falls due, as the host's waits for
// its next message, while the shared decode pool decodes one new 1600 x 900
// region of a 400000 x 400000 image after the other (asked for by another
// thread, as a renderer asks for a view's), against the same loop with
// nothing decoded. The lateness is counted from the instant the timer's tick
// falls due, so that it is the main thread's wait for a processor and not
// the phase of the millisecond tick.
//
// Each iteration runs the loop for a second; its time is the mean lateness
// of the timer in it. Benchmarks:
//   idle                 nothing decoded
//   decoding             regions decoded in pieces on the view threads (the hardware's)
//   decoding_threads_2   in pieces on two view threads, as on a 2-core machine
//   decoding_threads_1   regions decoded on one thread each
// and the ratios of each over idle, and of the pieces over one thread.
// Counters of each repetition: late_us the mean lateness of the timer's
// runs, p99_late_us their 99th percentile (a stall now and then, which the
// mean hides).
#include "ratio_main.h"
#include "registered_images.h"
#include "image/mrsid_image.h"
#include "tiles/image_readers.h"
#include "tiles/tile_loader.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace benchsupport;

// The shortest interval a host timer takes (USER_TIMER_MINIMUM): a shorter one runs at this.
constexpr UINT kProbeIntervalMs = 10;

// The probe timer: when it falls due, and how late it ran.
struct Probe {
  Clock::time_point due;        // the instant its tick falls due
  std::vector<double> late;     // each run's lateness in seconds
  UINT_PTR id = 0;              // the armed timer
};
Probe g_probe;

void CALLBACK onProbe(HWND, UINT, UINT_PTR, DWORD);

// Arms the probe in one tick of the clock, so that its due instant is known exactly.
void armProbe() {
  for (;;) {
    const ULONGLONG before = GetTickCount64();
    g_probe.id = SetTimer(nullptr, 0, kProbeIntervalMs, onProbe);
    if (GetTickCount64() == before) {
      g_probe.due = instantOfTick(before + kProbeIntervalMs);
      return;
    }
    KillTimer(nullptr, g_probe.id);
  }
}

void CALLBACK onProbe(HWND, UINT, UINT_PTR, DWORD) {
  g_probe.late.push_back(std::max(0.0, secondsBetween(g_probe.due, Clock::now())));
  KillTimer(nullptr, g_probe.id);
  armProbe();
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

double meanOf(const std::vector<double>& values) {
  double sum = 0;
  for (const double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

void timerLatency(benchmark::State& state, bool decoding, int viewThreads) {
  const ViewThreads threads(viewThreads);
  testsupport::TempDir dir;
  benchsupport::writeRingsImage(dir.file("big.sid"), kImageSide);
  Decoding decodes(dir.wfile("big.sid"));
  if (decoding) decodes.start();

  benchsupport::require(std::llabs(static_cast<long long>(GetTickCount64()) -
                                    std::chrono::duration_cast<std::chrono::milliseconds>(
                                        Clock::now().time_since_epoch()).count()) <= 1,
                        "the tick counts steady_clock's milliseconds");
  std::vector<double> late;
  for (auto _ : state) {
    g_probe = Probe{};
    g_probe.late.reserve(200);
    armProbe();
    const auto end = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < end) {
      std::this_thread::sleep_until(std::min(g_probe.due, end));
      os_host::pumpMessages();
    }
    KillTimer(nullptr, g_probe.id);
    state.SetIterationTime(meanOf(g_probe.late));
    late.insert(late.end(), g_probe.late.begin(), g_probe.late.end());
  }
  decodes.stop();
  std::sort(late.begin(), late.end());
  state.counters["late_us"] = meanOf(late) * 1e6;
  state.counters["p99_late_us"] = late.empty() ? 0 : late[late.size() * 99 / 100] * 1e6;
  state.counters["view_threads"] = DecodePool::shared().viewThreadCount();
}

// Seven seconds each, as seven repetitions of one: the ratios take the
// median second, as the lateness of a few tens of microseconds is at the
// mercy of the machine's other work.
#define TIMER_LATENCY(name, decoding, viewThreads)              \
  BENCHMARK_CAPTURE(timerLatency, name, decoding, viewThreads) \
      ->UseManualTime()                                        \
      ->Unit(benchmark::kMicrosecond)                          \
      ->Iterations(1)                                          \
      ->Repetitions(7)
TIMER_LATENCY(idle, false, 0);
TIMER_LATENCY(decoding, true, 0);
TIMER_LATENCY(decoding_threads_2, true, 2);
TIMER_LATENCY(decoding_threads_1, true, 1);

// A case's name as its repetitions report it.
std::string reported(const char* name) {
  return std::string("timerLatency/") + name + "/iterations:1/repeats:7/manual_time";
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithRatios(argc, argv,
                                     {{reported("decoding"), reported("idle")},
                                      {reported("decoding_threads_2"), reported("idle")},
                                      {reported("decoding_threads_1"), reported("idle")},
                                      {reported("decoding"), reported("decoding_threads_1")}});
}
