// The program's message loop on its main thread: the thread timers of the
// program and its applications fall due here.
#pragma once

#include <cstdint>

namespace host {

// Dispatches what is due now.
void pumpMessages();
// Runs the loop for `milliseconds` (of the virtual clock when it is on).
void runMessageLoopFor(std::uint64_t milliseconds);
// Runs the loop until no thread timer is armed or `maxMilliseconds` have
// passed; true when it ended idle.
bool runMessageLoopUntilIdle(std::uint64_t maxMilliseconds);
// Time passes only in WAIT and interactive steps, so that runs repeat exactly.
// False where the platform's clock cannot be replaced (Windows).
bool useVirtualClock();

}  // namespace host
