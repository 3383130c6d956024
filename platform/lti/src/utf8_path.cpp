/*
 * Converts a path to UTF-8, refusing an embedded NUL, which would cut the name short in C file
 * calls.
 */
#include "utf8_path.h"

#include "wide_text.h"

namespace lti_impl {

std::optional<std::string> widePathToUtf8(const std::wstring& path) {
  if (path.find(L'\0') != std::wstring::npos) return std::nullopt;
  return widetext::toUtf8Exact(path);
}

}  // namespace lti_impl
