// A private temporary folder for a test's files, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace testsupport {

class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // A new folder of a random name in the user's own temporary folder.
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / ("veltrane-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) m_path = candidate;
    }
    if (m_path.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "veltrane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // The path of `name` (UTF-8) in the folder, in UTF-8 or wide.
  std::string file(const std::string& name) const {
    const std::u8string utf8 = (m_path / utf8Name(name)).u8string();
    return std::string(utf8.begin(), utf8.end());
  }
  std::wstring wfile(const std::string& name) const { return (m_path / utf8Name(name)).wstring(); }

 private:
  // Narrow names are UTF-8 here on every platform (not the Windows code page).
  static std::filesystem::path utf8Name(const std::string& name) { return std::u8string(name.begin(), name.end()); }

  std::filesystem::path m_path;  // the folder, made private (mode 0700) by mkdtemp on POSIX
};

}  // namespace testsupport
