/*
 * Turns wide path text into paths the platform opens, and reads the head of a file through them.
 * fileSystemPath builds on platformPath; readFileStart then chains fileSystemPath, the file-type
 * check and openFile, and turns any exception on the way into false.
 */
#include "image/file_path.h"

#include "image/wide_text.h"

#include <cstdio>
#include <filesystem>
#ifdef _WIN32
#include <share.h>
#endif
#include <memory>
#include <system_error>

namespace {

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::wstring platformPath(const std::wstring& path) {
  std::wstring out(path);
  for (wchar_t& c : out)
    if (isPathSeparator(c)) c = kPathSeparator;
  return out;
}

std::filesystem::path fileSystemPath(const std::wstring& path) {
#ifdef _WIN32
  return std::filesystem::path(platformPath(path));
#else
  return std::filesystem::path(toUtf8(platformPath(path)));
#endif
}

std::wstring fileNameText(const std::filesystem::path& path) {
#ifdef _WIN32
  return path.filename().native();
#else
  const std::filesystem::path last = path.filename();
  std::wstring name;
  // Going through unsigned char keeps bytes above 127 positive: 0xC3 becomes character 0xC3, not a
  // sign-extended value.
  for (unsigned char c : last.native()) name += static_cast<wchar_t>(c);
  return name;
#endif
}

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  std::wstring wideMode;
  // Widening character by character is enough because modes such as "rb" are plain ASCII.
  for (const char* c = mode; *c != '\0'; ++c) wideMode += static_cast<wchar_t>(*c);
  // Shared as std::fopen shares a file (_wfopen_s would lock others out).
  return _wfsopen(path.c_str(), wideMode.c_str(), _SH_DENYNO);
#else
  return std::fopen(path.c_str(), mode);
#endif
}

bool readFileStart(const std::wstring& path, std::size_t maxBytes, std::string& bytes) {
  try {
    const std::filesystem::path name = fileSystemPath(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error) || error) return false;
    std::unique_ptr<std::FILE, FileClose> file(openFile(name, "rb"));
    if (!file) return false;
    bytes.resize(maxBytes);
    // Shrinks the buffer to what was read: a 10-byte file with maxBytes 4096 leaves 10 bytes.
    bytes.resize(std::fread(bytes.data(), 1, maxBytes, file.get()));
    return true;
  } catch (...) {
    return false;
  }
}
