// The host's message loop: dispatches the thread timers of the calling thread.
// Used by the simulated host's main loop and by tests; never by the plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace os_host {

// Calls the procedure of every timer of the calling thread that is due now,
// once each, earliest first; returns how many were called.
int pumpMessages();

// Runs the loop for `milliseconds` of the clock, calling timers as they fall
// due. With the manual clock (os/test_clock.h) the clock is advanced to each
// due time in turn instead of sleeping, so the run takes no real time.
void runMessageLoopFor(std::uint64_t milliseconds);

// Runs the loop until the calling thread has no armed timer or `maxMilliseconds`
// have passed. True when it ended idle. With the manual clock, the clock
// advances no faster than real time here, so that timers waiting for work of
// other threads see that work end.
bool runMessageLoopUntilIdle(std::uint64_t maxMilliseconds);

// Timers of the calling thread that are armed, and the tick count at which the
// earliest falls due.
std::size_t armedTimerCount();
std::optional<std::uint64_t> nextTimerDue();

}  // namespace os_host
