#include "atil/file_specifier.h"

#include "os/library.h"

namespace Atil {

std::string FileSpecifier::fileSystemPath() const {
  std::wstring normal = m_path;
  for (wchar_t& c : normal)
    if (os::isPathSeparator(c)) c = os::kPathSeparator;
  return os::toUtf8(normal);
}

}  // namespace Atil
