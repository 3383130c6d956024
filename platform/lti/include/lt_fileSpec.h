// A file named by a wide path.
#pragma once

#include <string>

namespace LizardTech {

// A file named by a wide path.
class LTFileSpec {
 public:
  explicit LTFileSpec(const wchar_t* path) : m_path(path ? path : L"") {}
  const std::wstring& path() const { return m_path; }

 private:
  std::wstring m_path;  // as the caller gave it
};

}  // namespace LizardTech
