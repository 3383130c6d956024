// Wide paths (UTF-32 on POSIX, UTF-16 on Windows) to UTF-8.
#pragma once

#include <optional>
#include <string>

namespace lti_impl {

// Nullopt for a path holding NUL, a lone surrogate or a value beyond U+10FFFF.
std::optional<std::string> widePathToUtf8(const std::wstring& path);

}  // namespace lti_impl
