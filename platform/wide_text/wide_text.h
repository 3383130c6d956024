// Wide text as the stand-ins and the host keep it, and the UTF-8 they print,
// save and hand to the file system. Wide strings are UTF-32 on POSIX and
// UTF-16 on Windows; both directions handle every Unicode character,
// surrogate pairs included.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace widetext {

// Invalid input (a lone surrogate, a malformed UTF-8 sequence) becomes U+FFFD.
std::string toUtf8(std::wstring_view wide);
// Nothing for wide text that is not all characters: a path, which must not
// come to name another file.
std::optional<std::string> toUtf8Exact(std::wstring_view wide);
std::wstring fromUtf8(std::string_view utf8);

// A path the file streams open: the wide path itself on Windows, its UTF-8 on POSIX.
std::filesystem::path fileSystemPath(std::wstring_view path);

// The platform's path separator; the other one is accepted wherever a path is cut.
#ifdef _WIN32
constexpr wchar_t kPathSeparator = L'\\';
#else
constexpr wchar_t kPathSeparator = L'/';
#endif
inline bool isPathSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

}  // namespace widetext

#include <cstdio>

namespace widetext {

// The same for a path already in UTF-8 (as the imaging library hands it on).
std::filesystem::path fileSystemPathFromUtf8(std::string_view utf8);
// fopen of a UTF-8 path, which on Windows goes through the wide call so that
// any character of the name is kept.
std::FILE* openFile(const std::string& utf8Path, const char* mode);

}  // namespace widetext
