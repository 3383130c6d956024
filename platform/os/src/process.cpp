#include "os/process.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// What a process handle holds here: the id it was opened for.
struct ProcessHandle {
  pid_t id;  // the process
};

// Signal 0 asks only whether the process exists; EPERM means it does, as another user's.
bool running(pid_t id) { return id > 0 && (kill(id, 0) == 0 || errno == EPERM); }

}  // namespace

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE OpenProcess(DWORD /*desiredAccess*/, BOOL /*inheritHandle*/, DWORD processId) {
  const auto id = static_cast<pid_t>(processId);
  if (static_cast<DWORD>(id) != processId || !running(id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return new ProcessHandle{id};
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  if (process == nullptr || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = running(static_cast<ProcessHandle*>(process)->id) ? STILL_ACTIVE : 0;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  delete static_cast<ProcessHandle*>(handle);
  return TRUE;
}
