// Which file an image definition reads, and whether that is a .sid file.
// Pure functions: no host calls.
#pragma once

#include <string_view>

// A definition's path: its active file name when that is non-null and
// non-empty, else its source file name (which may be null or empty).
const wchar_t* definitionPath(const wchar_t* activeFileName, const wchar_t* sourceFileName);

// The text from the path's last period to its end is ".sid", in any case.
// A path without a period is no .sid path.
bool isSidPath(std::wstring_view path);
