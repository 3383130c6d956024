/*
 * Turns every path separator into the platform's own and returns the path as UTF-8.
 */
#include "atil/file_specifier.h"

#include "wide_text.h"

namespace Atil {

std::string FileSpecifier::fileSystemPath() const {
  std::wstring normal = m_path;
  for (wchar_t& c : normal)
    if (widetext::isPathSeparator(c)) c = widetext::kPathSeparator;
  return widetext::toUtf8(normal);
}

}  // namespace Atil
