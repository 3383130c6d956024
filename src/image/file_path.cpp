#include "image/file_path.h"

#include "os/library.h"

#include <cstdio>
#include <filesystem>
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
    if (c == L'\\') c = os::kPathSeparator;
  return out;
}

bool readFileStart(const std::wstring& path, std::size_t maxBytes, std::string& bytes) {
  try {
    const std::string name = os::toUtf8(platformPath(path));
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(name), error) || error) return false;
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(name.c_str(), "rb"));
    if (!file) return false;
    bytes.resize(maxBytes);
    bytes.resize(std::fread(bytes.data(), 1, maxBytes, file.get()));
    return true;
  } catch (...) {
    return false;
  }
}
