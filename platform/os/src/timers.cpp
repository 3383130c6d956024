#include "os/timers.h"

#include "os/message_loop.h"
#include "os/test_clock.h"
#include "os/tick_count.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Timer {
  std::thread::id owner;     // the thread whose loop dispatches it
  UINT elapse = 0;           // interval in milliseconds
  TIMERPROC procedure{};     // called when due
  std::uint64_t due = 0;     // tick count at which it falls due next
  std::uint64_t arming = 0;  // increases at every (re)arming, to spot a reset inside a dispatch
};

// Every timer of the process, by id; ids are unique across threads.
class TimerTable {
 public:
  UINT_PTR set(UINT_PTR requestedId, UINT elapse, TIMERPROC procedure) {
    std::lock_guard lock(m_mutex);
    auto self = std::this_thread::get_id();
    UINT_PTR id = requestedId;
    auto found = m_timers.find(id);
    if (id == 0 || found == m_timers.end() || found->second.owner != self) {
      do {
        id = m_nextId++;
        if (m_nextId == 0) m_nextId = kFirstId;
      } while (m_timers.count(id) != 0);
    }
    Timer& timer = m_timers[id];
    timer.owner = self;
    timer.elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    timer.procedure = procedure;
    timer.due = GetTickCount64() + timer.elapse;
    timer.arming = ++m_armings;
    return id;
  }

  bool kill(UINT_PTR id) {
    std::lock_guard lock(m_mutex);
    auto found = m_timers.find(id);
    if (found == m_timers.end() || found->second.owner != std::this_thread::get_id()) return false;
    m_timers.erase(found);
    return true;
  }

  // Takes the calling thread's timers due at `now`, earliest first, and moves
  // each one's due time a period on, as the dispatch is about to happen.
  struct Due {
    UINT_PTR id;            // the timer
    TIMERPROC procedure;    // its procedure at the time it fell due
    std::uint64_t arming;   // its arming at that time
  };
  std::vector<Due> takeDue(std::uint64_t now) {
    std::lock_guard lock(m_mutex);
    std::vector<std::pair<std::uint64_t, UINT_PTR>> order;
    auto self = std::this_thread::get_id();
    for (auto& [id, timer] : m_timers)
      if (timer.owner == self && timer.due <= now) order.emplace_back(timer.due, id);
    std::sort(order.begin(), order.end());
    std::vector<Due> due;
    for (auto& [when, id] : order) {
      Timer& timer = m_timers[id];
      timer.due = now + timer.elapse;
      due.push_back({id, timer.procedure, timer.arming});
    }
    return due;
  }

  // Whether the timer is still armed as it was when taken for dispatch; one
  // killed or re-armed by an earlier procedure of the same pass is not called.
  bool stillArmed(UINT_PTR id, std::uint64_t arming) {
    std::lock_guard lock(m_mutex);
    auto found = m_timers.find(id);
    return found != m_timers.end() && found->second.arming == arming;
  }

  std::size_t countForThisThread() {
    std::lock_guard lock(m_mutex);
    auto self = std::this_thread::get_id();
    return static_cast<std::size_t>(
        std::count_if(m_timers.begin(), m_timers.end(), [&](const auto& entry) { return entry.second.owner == self; }));
  }

  std::optional<std::uint64_t> nextDueForThisThread() {
    std::lock_guard lock(m_mutex);
    std::optional<std::uint64_t> next;
    auto self = std::this_thread::get_id();
    for (auto& [id, timer] : m_timers)
      if (timer.owner == self && (!next || timer.due < *next)) next = timer.due;
    return next;
  }

 private:
  static constexpr UINT_PTR kFirstId = 0x7FF0;
  std::mutex m_mutex;                  // guards every member below
  std::map<UINT_PTR, Timer> m_timers;  // armed timers by id
  UINT_PTR m_nextId = kFirstId;        // next id to hand out
  std::uint64_t m_armings = 0;         // count of armings, for Timer::arming
};

TimerTable& timers() {
  static TimerTable table;
  return table;
}

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR timerId, UINT elapse, TIMERPROC procedure) {
  if (window != nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (procedure == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return timers().set(timerId, elapse, procedure);
}

BOOL KillTimer(HWND window, UINT_PTR timerId) {
  if (window != nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!timers().kill(timerId)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

namespace os_host {

int pumpMessages() {
  std::uint64_t now = GetTickCount64();
  int called = 0;
  for (const auto& due : timers().takeDue(now)) {
    if (!timers().stillArmed(due.id, due.arming)) continue;
    due.procedure(nullptr, WM_TIMER, due.id, static_cast<DWORD>(now & 0xFFFFFFFFu));
    ++called;
  }
  return called;
}

void runMessageLoopFor(std::uint64_t milliseconds) {
  const std::uint64_t deadline = GetTickCount64() + milliseconds;
  for (;;) {
    pumpMessages();
    std::uint64_t now = GetTickCount64();
    if (now >= deadline) return;
    std::uint64_t wakeAt = deadline;
    if (auto next = nextTimerDue()) wakeAt = std::min(wakeAt, std::max(*next, now));
    if (os_test::isManualClock()) {
      os_test::advanceClock(wakeAt - now);
    } else {
      // Short sleeps keep the loop responsive to timers armed meanwhile by other code.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint64_t>(wakeAt - now, 5)));
    }
  }
}

bool runMessageLoopUntilIdle(std::uint64_t maxMilliseconds) {
  const std::uint64_t deadline = GetTickCount64() + maxMilliseconds;
  for (;;) {
    pumpMessages();
    if (armedTimerCount() == 0) return true;
    std::uint64_t now = GetTickCount64();
    if (now >= deadline) return false;
    std::uint64_t wakeAt = std::min(deadline, std::max(nextTimerDue().value_or(deadline), now));
    if (os_test::isManualClock()) {
      // A timer that keeps re-arming may be waiting for work on other threads
      // (a tile being decoded): the clock never runs ahead of real time here,
      // or the wait would give up before that work could end.
      std::this_thread::sleep_for(std::chrono::milliseconds(wakeAt - now));
      os_test::advanceClock(wakeAt - now);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint64_t>(wakeAt - now, 5)));
    }
  }
}

std::size_t armedTimerCount() { return timers().countForThisThread(); }

std::optional<std::uint64_t> nextTimerDue() { return timers().nextDueForThisThread(); }

}  // namespace os_host
