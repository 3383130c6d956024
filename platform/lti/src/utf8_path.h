// Wide paths (UTF-32 on this platform) to the UTF-8 the file system takes.
#pragma once

#include <optional>
#include <string>

namespace lti_impl {

// Nullopt for a path holding NUL, a surrogate or a value beyond U+10FFFF.
std::optional<std::string> widePathToUtf8(const std::wstring& path);

}  // namespace lti_impl
