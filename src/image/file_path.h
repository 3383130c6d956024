// Paths as the plug-in opens them. The host names files with either '/' or
// '\\' as the separator; every file the plug-in opens, the decoder's
// included, goes through this one conversion first.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

// The platform's path separator; the other one is accepted as well.
#ifdef _WIN32
constexpr wchar_t kPathSeparator = L'\\';
#else
constexpr wchar_t kPathSeparator = L'/';
#endif
inline bool isPathSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// `path` as the file system takes it: wide on Windows, UTF-8 elsewhere, with
// either separator read as the platform's.
std::filesystem::path fileSystemPath(const std::wstring& path);

// The last part of a file-system path as wide text, never throwing: Windows
// names are wide already (a narrow copy throws for a character outside the
// ANSI code page); elsewhere each byte becomes one character, which keeps
// ASCII names exact.
std::wstring fileNameText(const std::filesystem::path& path);

// std::fopen of a file-system path (wide on Windows).
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// `path` with each separator written as the platform's.
std::wstring platformPath(const std::wstring& path);

// Reads at most `maxBytes` from the start of the regular file at `path`
// (converted by platformPath) into `bytes`. False when the file is missing,
// unreadable or not a regular file: a FIFO or device is refused before it is
// opened, so that no read ever blocks. Never throws.
bool readFileStart(const std::wstring& path, std::size_t maxBytes, std::string& bytes);
