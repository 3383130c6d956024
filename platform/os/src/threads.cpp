#include "os/threads.h"

#include "os/file_errors.h"

#include <cstdint>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The calling thread's pseudo handle, as the platform's: (HANDLE)-2.
HANDLE currentThreadHandle() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }

thread_local int t_priority = THREAD_PRIORITY_NORMAL;  // the last priority set on this thread

constexpr DWORD kErrorInvalidHandle = 6;  // ERROR_INVALID_HANDLE

// The nice value standing for a priority, or false for one not listed.
bool niceOf(int priority, int& nice) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: nice = 19; return true;
    case THREAD_PRIORITY_LOWEST: nice = 10; return true;
    case THREAD_PRIORITY_BELOW_NORMAL: nice = 5; return true;
    case THREAD_PRIORITY_NORMAL: nice = 0; return true;
    case THREAD_PRIORITY_ABOVE_NORMAL: nice = -5; return true;
    case THREAD_PRIORITY_HIGHEST: nice = -10; return true;
    case THREAD_PRIORITY_TIME_CRITICAL: nice = -20; return true;
    default: return false;
  }
}

}  // namespace

HANDLE GetCurrentThread() { return currentThreadHandle(); }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread != currentThreadHandle()) {
    SetLastError(kErrorInvalidHandle);
    return FALSE;
  }
  int nice = 0;
  if (!niceOf(priority, nice)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A thread's nice value is its own on this system: the call names its id.
  const auto id = static_cast<id_t>(syscall(SYS_gettid));
  if (setpriority(PRIO_PROCESS, id, nice) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  t_priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  if (thread != currentThreadHandle()) {
    SetLastError(kErrorInvalidHandle);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return t_priority;
}
