/*
 * Gives each user a temporary folder of their own, named by effective user id under the test
 * override, TMPDIR or /tmp. The folder is created and checked again on every request, so a changed
 * base takes effect at once.
 */
#include "os/temp_path.h"

#include "os/library.h"
#include "os/os_test_hooks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

std::mutex g_rootMutex;
std::wstring g_rootOverride;  // test hook: base folder instead of TMPDIR or /tmp

std::string baseFolder() {
  {
    std::lock_guard lock(g_rootMutex);
    if (!g_rootOverride.empty()) return os::toUtf8(g_rootOverride);
  }
  const char* tmpdir = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, as it would depend on the current folder.
  if (tmpdir != nullptr && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

// The private folder, created if absent; empty when it is not safe to use.
std::string privateFolder() {
  std::string base = baseFolder();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string folder = base + "/veltrane-" + std::to_string(geteuid());
  // A folder that already exists is no failure; the checks below decide whether it is used.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat info {};
  // lstat sees a link as a link, so one in the folder's place fails the S_ISDIR test.
  if (lstat(folder.c_str(), &info) != 0) return {};
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) return {};
  return folder + "/";
}

}  // namespace

DWORD GetTempPathW(DWORD bufferLength, wchar_t* buffer) {
  std::string folder = privateFolder();
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::wstring wide = os::fromUtf8(folder);
  // A short buffer yields the size with the terminator, a full copy the length without: 21 against
  // 20.
  if (buffer == nullptr || wide.size() + 1 > bufferLength) {
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size() + 1);
  }
  wide.copy(buffer, wide.size());
  buffer[wide.size()] = L'\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(wide.size());
}

namespace os_test {

void setTempRoot(const std::wstring& root) {
  std::lock_guard lock(g_rootMutex);
  g_rootOverride = root;
}

}  // namespace os_test
