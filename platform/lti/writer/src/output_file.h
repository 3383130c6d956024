// The file a writer makes, by a UTF-8 path: created (or truncated), written
// at offsets, closed, or removed when the write fails.
#pragma once

#include "wide_text.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sidfile {

// A descriptor, or -1 with errno set.
inline int createOutputFile(const std::string& path) {
#ifdef _WIN32
  // Binary: text mode would turn each 0x0A byte into two.
  return ::_wopen(widetext::fromUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
#endif
}

// Writes all bytes at `offset`; false with errno set on failure. One thread
// writes a file at a time.
inline bool writeAt(int fd, const void* data, size_t size, std::uint64_t offset) {
  const auto* p = static_cast<const std::uint8_t*>(data);
#ifdef _WIN32
  if (::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return false;
#endif
  while (size > 0) {
#ifdef _WIN32
    const int n = ::_write(fd, p, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
#else
    const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
#endif
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

inline int closeOutputFile(int fd) {
#ifdef _WIN32
  return ::_close(fd);
#else
  return ::close(fd);
#endif
}

inline void removeOutputFile(const std::string& path) {
#ifdef _WIN32
  ::_wunlink(widetext::fromUtf8(path).c_str());
#else
  ::unlink(path.c_str());
#endif
}

}  // namespace sidfile
