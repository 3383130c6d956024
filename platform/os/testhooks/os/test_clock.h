// Test hook: a manual clock behind GetTickCount64 and the timers.
#pragma once

#include <cstdint>

namespace os_test {

// From now on GetTickCount64 answers `startMilliseconds` until advanced.
void useManualClock(std::uint64_t startMilliseconds);
// Moves the manual clock forward; timers fall due but run only when the loop is pumped.
void advanceClock(std::uint64_t milliseconds);
// Back to the monotonic system clock.
void useRealClock();
bool isManualClock();

}  // namespace os_test
