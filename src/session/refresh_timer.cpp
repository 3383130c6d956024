#include "session/refresh_timer.h"

#include "plugin/host_scope.h"
#include "session/poll_phase.h"
#include "session/session_registry.h"

#include "AcApDocLockmode.h"
#include "acdocman.h"

#include <windows.h>

#include <atomic>
#include <cwctype>
#include <string_view>

namespace {

// While a tile is being decoded the timer only polls: a short interval shows
// the detail soon after the decode ends instead of up to a whole debounce later.
constexpr UINT kTilePollIntervalMs = 10;
// The platform fires a timer at most every 10 ms (USER_TIMER_MINIMUM), so a
// second timer polls too, half an interval after the refresh timer's polls.
constexpr UINT kPollPhaseMs = kTilePollIntervalMs / 2;

UINT_PTR refreshTimerId = 0;           // the armed one-shot timer, 0 = none
UINT_PTR pollTimerId = 0;              // the second poll, armed only while tiles are awaited; 0 = none
DWORD lastRefreshTick = 0;             // tick count of the refresh timer's last call
DWORD lastPollTick = 0;                // tick count of the second poll's last call
bool pollTicked = false;               // the second poll has been called since it was first armed
bool timerShutdown = false;            // set at unload: nothing arms the timer until the next load
std::atomic<int> viewChangeCount{0};   // view changes since the last refresh that consumed them
std::atomic<int> refreshPending{0};    // 1: an adjustment refresh was asked for

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// True when CMDNAMES names a zoom or pan, after leading apostrophes, hyphens,
// periods and underscores; false also when it cannot be read.
bool runningViewCommand() {
  ResultBuffer names;
  if (!names.read(L"CMDNAMES") || names.asString() == nullptr) return false;
  std::wstring_view rest(names.asString());
  while (!rest.empty() && (rest.front() == L'\'' || rest.front() == L'-' || rest.front() == L'.' || rest.front() == L'_'))
    rest.remove_prefix(1);
  for (const wchar_t* command : {L"ZOOM", L"PAN", L"RTZOOM", L"RTPAN"})
    if (equalsIgnoringCase(rest, command)) return true;
  return false;
}

void killRefreshTimer() {
  if (refreshTimerId != 0) KillTimer(nullptr, refreshTimerId);
  refreshTimerId = 0;
}

void killPollTimer() {
  if (pollTimerId != 0) KillTimer(nullptr, pollTimerId);
  pollTimerId = 0;
}

// Ends the second poll; it starts again in phase with the next refresh.
void endPolls() {
  killPollTimer();
  pollTicked = false;
}

void CALLBACK onPollTimer(HWND, UINT, UINT_PTR, DWORD tick);

// Arms the second poll `interval` ms from now.
void armPollTimer(UINT interval) {
  killPollTimer();
  if (!timerShutdown) pollTimerId = SetTimer(nullptr, 0, interval, onPollTimer);
}

// Arms the refresh at the debounce.
void rearm() {
  if (!timerShutdown) restartRefreshTimer();
}

// The drawing a sweep works on: the current one, or null when there is none
// or refreshes are held back (a plot).
AcApDocument* sweptDocument() {
  AcApDocManager* const manager = acDocManagerPtr();
  if (manager == nullptr || isRefreshSuspended()) return nullptr;
  return manager->curDocument();
}

void CALLBACK onRefreshTimer(HWND, UINT, UINT_PTR, DWORD tick);

// Both timers poll: the refresh timer `refreshInterval` ms from now, and
// the second poll, when it is not polling already, half an interval after it.
void armPolls(UINT refreshInterval) {
  if (timerShutdown) return;
  killRefreshTimer();
  refreshTimerId = SetTimer(nullptr, 0, refreshInterval, onRefreshTimer);
  if (pollTimerId == 0) {
    pollTicked = false;
    armPollTimer(refreshInterval + kPollPhaseMs);
  }
}

// Re-arms while renderers await tiles (polling soon, the refresh timer
// `refreshInterval` ms from now) or have a host-visibility change to apply
// (at the usual interval); otherwise the timer rests.
void rearmWhileBusy(const SessionRegistry& registry, UINT refreshInterval) {
  if (registry.anyAwaitingTile()) {
    armPolls(refreshInterval);
  } else if (registry.anyHostVisibilityPending()) {
    rearm();
  }
}

// The refresh timer's sweep; when it polls again, it does so `nextPoll` ms from now.
void sweep(UINT nextPoll);

void CALLBACK onRefreshTimer(HWND, UINT, UINT_PTR, DWORD tick) {
  lastRefreshTick = tick;
  try {
    // A second poll that came late leaves this call early after it: this
    // timer waits the longer, so that the two fall apart again.
    sweep(pollTimerId != 0 && pollTicked ? pollInterval(tick, lastPollTick, kTilePollIntervalMs)
                                         : kTilePollIntervalMs);
  } catch (...) {
    // Whatever failed (memory, a thread that could not start) drops this
    // sweep only; locks and opened objects were released by their holders.
  }
}

// The second poll: only shows what has arrived. View changes and
// adjustments are the refresh timer's, which restarts without it.
void runPollTimer(DWORD tick) {
  killPollTimer();
  if (timerShutdown || viewChangeCount.load() != 0 || refreshPending.load() != 0) return;
  AcApDocument* const document = sweptDocument();
  if (document == nullptr) return;
  SessionRegistry& registry = SessionRegistry::instance();
  if (!registry.anyAwaitingTile()) return;
  {
    DocumentLock lock(document, AcAp::kRead);
    if (lock.locked()) registry.pollAll();
  }
  registry.applyHostVisibilityAll();
  if (registry.anyAwaitingTile()) armPollTimer(pollInterval(tick, lastRefreshTick, kTilePollIntervalMs));
}

void CALLBACK onPollTimer(HWND, UINT, UINT_PTR, DWORD tick) {
  lastPollTick = tick;
  pollTicked = true;
  try {
    runPollTimer(tick);
  } catch (...) {
    // As for the refresh timer: this poll is dropped, the next one comes.
  }
}

}  // namespace

void resetRefreshTimer() {
  killRefreshTimer();
  endPolls();
  timerShutdown = false;
  viewChangeCount.exchange(0);
  refreshPending.exchange(0);
}

void noteViewChange() {
  viewChangeCount.fetch_add(1);
  rearm();
}

void requestRefresh() {
  refreshPending.exchange(1);
  rearm();
}

void requestViewRefresh() { noteViewChange(); }

void restartRefreshTimer(unsigned interval) {
  killRefreshTimer();
  endPolls();  // what comes next is a refresh: the polls start again after it
  refreshTimerId = SetTimer(nullptr, 0, interval, onRefreshTimer);
}

void disarmRefreshTimer() {
  timerShutdown = true;
  killRefreshTimer();
  endPolls();
  viewChangeCount.exchange(0);
  refreshPending.exchange(0);
}

unsigned long long refreshTimerArmed() { return refreshTimerId; }

void runRefreshTimer() { sweep(kTilePollIntervalMs); }

namespace {

void sweep(UINT nextPoll) {
  killRefreshTimer();  // one-shot
  if (timerShutdown) return;
  AcApDocument* const document = sweptDocument();
  if (document == nullptr) return;
  SessionRegistry& registry = SessionRegistry::instance();
  registry.reportDecoderFaults();

  int commandActive = 0;
  const bool activeRead = readIntegerVariable(L"CMDACTIVE", commandActive);
  if (viewChangeCount.load() != 0) {
    // A running command that is not a zoom or pan refreshes at its end.
    if (activeRead && commandActive != 0 && !runningViewCommand()) return rearm();
    {
      DocumentLock lock(document, AcAp::kRead);
      if (!lock.locked()) return rearm();
      viewChangeCount.exchange(0);
      refreshPending.exchange(0);
      registry.refreshAll();
      registry.pollAll();
    }
  } else {
    const bool wasPending = refreshPending.exchange(0) != 0;
    if (!wasPending && !registry.anyAwaitingTile()) return;
    DocumentLock lock(document, AcAp::kRead);
    if (lock.locked()) {
      if (wasPending) registry.refreshAdjustmentsAll();
      registry.pollAll();
    } else if (wasPending) {
      refreshPending.exchange(1);
      rearm();
    }
  }
  registry.applyHostVisibilityAll();
  rearmWhileBusy(registry, nextPoll);
}

}  // namespace

void refreshAfterCommand() {
  SessionRegistry& registry = SessionRegistry::instance();
  registry.reportDecoderFaults();
  if (viewChangeCount.exchange(0) > 0) {
    registry.refreshAll();
    registry.pollAll();
  } else if (registry.anyAwaitingTile()) {
    registry.pollAll();
  }
  registry.retryFailedAll();
  registry.refreshAdjustmentsAll();
  registry.applyHostVisibilityAll();
  rearmWhileBusy(registry, kTilePollIntervalMs);
}
