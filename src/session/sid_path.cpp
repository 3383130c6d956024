/*
 * Picks the path an image definition reads and tests a path's extension. The picked path may be
 * null, so it needs a check before it becomes the string view that isSidPath takes.
 */
#include "session/sid_path.h"

#include <cwctype>

const wchar_t* definitionPath(const wchar_t* activeFileName, const wchar_t* sourceFileName) {
  return activeFileName != nullptr && *activeFileName != L'\0' ? activeFileName : sourceFileName;
}

bool isSidPath(std::wstring_view path) {
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring_view::npos) return false;
  const std::wstring_view extension = path.substr(dot);
  constexpr std::wstring_view kSid = L".sid";
  // Equal lengths let one index serve both views.
  if (extension.size() != kSid.size()) return false;
  for (std::size_t i = 0; i < kSid.size(); ++i)
    if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(extension[i]))) != kSid[i]) return false;
  return true;
}
