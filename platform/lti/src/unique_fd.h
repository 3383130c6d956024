// An owned file, closed on destruction, and a bounded positional read.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

#include <cstddef>
#include <cstdint>

namespace lti_impl {

#ifdef _WIN32
using NativeFile = HANDLE;
inline const NativeFile kNoFile = INVALID_HANDLE_VALUE;
inline void closeNativeFile(NativeFile file) { ::CloseHandle(file); }
#else
using NativeFile = int;
constexpr NativeFile kNoFile = -1;
inline void closeNativeFile(NativeFile file) { ::close(file); }
#endif

// Not shared: each reader owns its own file.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(NativeFile fd) : m_fd(fd) {}
  ~UniqueFd() {
    if (valid()) closeNativeFile(m_fd);
  }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = kNoFile; }
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      if (valid()) closeNativeFile(m_fd);
      m_fd = other.m_fd;
      other.m_fd = kNoFile;
    }
    return *this;
  }
  NativeFile get() const { return m_fd; }
  bool valid() const { return m_fd != kNoFile; }

 private:
  NativeFile m_fd = kNoFile;  // the file, or kNoFile
};

// Reads exactly `size` bytes at `offset` without moving a shared file
// position; false on error or end of file.
inline bool readFully(NativeFile fd, void* data, size_t size, std::uint64_t offset) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
#ifdef _WIN32
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(fd, p, want, &got, &at) || got == 0) return false;
    const size_t n = got;
#else
    const ssize_t r = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    const auto n = static_cast<size_t>(r);
#endif
    p += n;
    size -= n;
    offset += n;
  }
  return true;
}

}  // namespace lti_impl
