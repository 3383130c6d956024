// The host's name of an image file: a wide path, which may be empty ("no path").
#pragma once

#include <string>

namespace Atil {

// Thread-safety: a value type; distinct objects may be used from any thread,
// one object is not written by two threads at once.
class FileSpecifier {
 public:
  FileSpecifier() = default;
  explicit FileSpecifier(std::wstring path) : m_path(std::move(path)) {}

  bool hasPath() const { return !m_path.empty(); }
  const std::wstring& path() const { return m_path; }
  void setPath(std::wstring path) { m_path = std::move(path); }
  // The path as the file system takes it: UTF-8, a backslash read as the separator.
  std::string fileSystemPath() const;

  friend bool operator==(const FileSpecifier&, const FileSpecifier&) = default;

 private:
  std::wstring m_path;  // the file's path as the host named it; empty = no path
};

}  // namespace Atil
