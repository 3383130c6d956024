/*
 * Compares file extensions without regard to case, either at the end of a wide path or already cut
 * out as narrow text.
 */
#include "codec/file_extension.h"

#include <cwctype>

bool hasExtension(const std::wstring& path, std::wstring_view dotExtension) {
  const std::size_t dot = path.rfind(L'.');
  // Both lengths count the dot, so "a.sidv" has 5 characters from its dot and cannot match the 4
  // of ".sid".
  if (dot == std::wstring::npos || path.size() - dot != dotExtension.size()) return false;
  for (std::size_t i = 0; i < dotExtension.size(); ++i)
    if (std::towlower(static_cast<wint_t>(path[dot + i])) != std::towlower(static_cast<wint_t>(dotExtension[i])))
      return false;
  return true;
}

bool equalsIgnoringCase(std::string_view text, std::string_view expected) {
  if (text.size() != expected.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != expected[i]) return false;
  }
  return true;
}
