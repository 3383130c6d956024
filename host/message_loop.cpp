/*
 * Runs the main thread's messages, and with them its timers, either for a set time or until no
 * program timer is armed. On Windows both loops dispatch what is pending, then sleep until a
 * message or the deadline; elsewhere the calls pass to os_host, whose clock can be made manual.
 */
#include "message_loop.h"

#ifdef _WIN32
#include "arx/host_timers.h"

#include <windows.h>
#else
#include "os/message_loop.h"
#include "os/test_clock.h"
#endif

namespace host {

#ifdef _WIN32

namespace {

// Waits for the next message at most `milliseconds`, then dispatches what came.
void waitAndDispatch(std::uint64_t milliseconds) {
  // The cap keeps a long wait from being cut off by the cast or read as INFINITE. Callers loop, so
  // they simply wait again.
  const DWORD wait = milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(milliseconds);
  MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  pumpMessages();
}

}  // namespace

void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void runMessageLoopFor(std::uint64_t milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  pumpMessages();
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) waitAndDispatch(end - now);
}

bool runMessageLoopUntilIdle(std::uint64_t maxMilliseconds) {
  const ULONGLONG end = GetTickCount64() + maxMilliseconds;
  pumpMessages();
  for (ULONGLONG now = GetTickCount64(); arx_host::armedProgramTimers() > 0; now = GetTickCount64()) {
    // With no timer armed the loop ends before this test, so idle wins over an expired deadline.
    if (now >= end) return false;
    waitAndDispatch(end - now);
  }
  return true;
}

bool useVirtualClock() { return false; }

#else

void pumpMessages() { os_host::pumpMessages(); }
void runMessageLoopFor(std::uint64_t milliseconds) { os_host::runMessageLoopFor(milliseconds); }
bool runMessageLoopUntilIdle(std::uint64_t maxMilliseconds) {
  return os_host::runMessageLoopUntilIdle(maxMilliseconds);
}
bool useVirtualClock() {
  os_test::useManualClock(1'000'000);
  return true;
}

#endif

}  // namespace host
