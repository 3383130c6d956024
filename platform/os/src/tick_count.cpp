/*
 * Serves millisecond ticks from the monotonic system clock, or from a manual clock that moves only
 * when told to. Both tick calls go through GetTickCount64, so the switch affects them together.
 */
#include "os/tick_count.h"

#include "os/test_clock.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<bool> g_manual{false};            // the manual clock answers instead of the system clock
std::atomic<std::uint64_t> g_manualNow{0};    // the manual clock's time in milliseconds

std::uint64_t systemMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole milliseconds, rounded down: 2 s and 5,500,000 ns give 2005.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace

ULONGLONG GetTickCount64() {
  return g_manual.load(std::memory_order_acquire) ? g_manualNow.load(std::memory_order_acquire)
                                                  : systemMilliseconds();
}

// The low 32 bits wrap to 0 after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64() & 0xFFFFFFFFu); }

namespace os_test {

void useManualClock(std::uint64_t startMilliseconds) {
  // The time is stored before the switch, so a reader that sees the manual clock on also sees its
  // start time.
  g_manualNow.store(startMilliseconds, std::memory_order_release);
  g_manual.store(true, std::memory_order_release);
}

void advanceClock(std::uint64_t milliseconds) { g_manualNow.fetch_add(milliseconds, std::memory_order_acq_rel); }

void useRealClock() { g_manual.store(false, std::memory_order_release); }

bool isManualClock() { return g_manual.load(std::memory_order_acquire); }

}  // namespace os_test
