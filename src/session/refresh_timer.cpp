#include "session/refresh_timer.h"

#include "plugin/host_scope.h"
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
constexpr UINT kTilePollIntervalMs = 30;

UINT_PTR refreshTimerId = 0;           // the armed one-shot timer, 0 = none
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

void rearm(UINT interval = kRefreshIntervalMs) {
  if (!timerShutdown) restartRefreshTimer(interval);
}

// Re-arms while renderers await tiles (polling soon) or have a host-visibility
// change to apply (at the usual interval); otherwise the timer rests.
void rearmWhileBusy(const SessionRegistry& registry) {
  if (registry.anyAwaitingTile()) {
    rearm(kTilePollIntervalMs);
  } else if (registry.anyHostVisibilityPending()) {
    rearm();
  }
}

void CALLBACK onRefreshTimer(HWND, UINT, UINT_PTR, DWORD) {
  try {
    runRefreshTimer();
  } catch (...) {
    // Whatever failed (memory, a thread that could not start) drops this
    // sweep only; locks and opened objects were released by their holders.
  }
}

}  // namespace

void resetRefreshTimer() {
  killRefreshTimer();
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
  refreshTimerId = SetTimer(nullptr, 0, interval, onRefreshTimer);
}

void disarmRefreshTimer() {
  timerShutdown = true;
  killRefreshTimer();
  viewChangeCount.exchange(0);
  refreshPending.exchange(0);
}

unsigned long long refreshTimerArmed() { return refreshTimerId; }

void runRefreshTimer() {
  killRefreshTimer();  // one-shot
  if (timerShutdown) return;
  AcApDocManager* const manager = acDocManagerPtr();
  if (manager == nullptr || isRefreshSuspended()) return;
  AcApDocument* const document = manager->curDocument();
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
  rearmWhileBusy(registry);
}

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
  rearmWhileBusy(registry);
}
