// Paths as the plug-in opens them. The host names files with either '/' or
// '\\' as the separator; every file the plug-in opens, the decoder's
// included, goes through this one conversion first.
#pragma once

#include <cstddef>
#include <string>

// `path` with each '\\' read as the platform's separator.
std::wstring platformPath(const std::wstring& path);

// Reads at most `maxBytes` from the start of the regular file at `path`
// (converted by platformPath) into `bytes`. False when the file is missing,
// unreadable or not a regular file: a FIFO or device is refused before it is
// opened, so that no read ever blocks. Never throws.
bool readFileStart(const std::wstring& path, std::size_t maxBytes, std::string& bytes);
