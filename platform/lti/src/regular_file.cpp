#include "regular_file.h"

#include "utf8_path.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace lti_impl {

#ifdef _WIN32

namespace {

FileIdentity identityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return {};
  return {info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

// Shared for reading, writing and deletion, as other readers and the
// program's own file handling expect of an open image.
UniqueFd openShared(const std::wstring& path) {
  if (!widePathToUtf8(path)) return UniqueFd{};  // NUL or a lone surrogate
  return UniqueFd(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

UniqueFd openRegularFile(const std::wstring& path, std::uint64_t* size, FileIdentity* identity) {
  UniqueFd file = openShared(path);
  if (!file.valid()) return file;
  LARGE_INTEGER bytes{};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &bytes) || bytes.QuadPart < 0)
    return UniqueFd{};
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  *identity = identityOfHandle(file.get());
  return file;
}

FileIdentity identityOf(const std::wstring& path) {
  const UniqueFd file = openShared(path);
  return file.valid() ? identityOfHandle(file.get()) : FileIdentity{};
}

#else

UniqueFd openRegularFile(const std::wstring& path, std::uint64_t* size, FileIdentity* identity) {
  const auto utf8 = widePathToUtf8(path);
  if (!utf8 || utf8->empty()) return UniqueFd{};
  // Opened without blocking, so that a FIFO or device named here is refused
  // at once instead of waiting for a writer; only a regular file is read.
  UniqueFd fd(::open(utf8->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd{};
  *size = static_cast<std::uint64_t>(st.st_size);
  *identity = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), true};
  return fd;
}

FileIdentity identityOf(const std::wstring& path) {
  const auto utf8 = widePathToUtf8(path);
  struct stat st {};
  if (!utf8 || ::stat(utf8->c_str(), &st) != 0) return {};
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), true};
}

#endif

}  // namespace lti_impl
