/*
 * Converts a copy of the path for POSIX calls; path must not be null.
 */
#include "path_text.h"

#include "os/library.h"

namespace os_detail {

std::string fileSystemPath(const wchar_t* path) {
  std::wstring normal(path);
  for (wchar_t& c : normal)
    if (c == L'\\') c = os::kPathSeparator;
  return os::toUtf8(normal);
}

}  // namespace os_detail
