/*
 * Tests access to files and deletes them by wide path, converting each path with fileSystemPath
 * before the POSIX call.
 */
#include "os/file_access.h"
#include "io.h"

#include "path_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int _waccess(const wchar_t* path, int mode) {
  if (path == nullptr || (mode & ~6) != 0) {
    errno = EINVAL;
    return -1;
  }
  // Mode 0 only tests existence; mode 6 asks for W_OK and R_OK together.
  int how = mode == 0 ? F_OK : ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0);
  return access(os_detail::fileSystemPath(path).c_str(), how) == 0 ? 0 : -1;
}

BOOL DeleteFileW(const wchar_t* path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string file = os_detail::fileSystemPath(path);
  struct stat info {};
  // lstat does not follow links, so a link to a folder is unlinked, not refused.
  if (lstat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(file.c_str()) == 0) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
  return FALSE;
}
