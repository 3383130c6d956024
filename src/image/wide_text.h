// The plug-in's wide text and UTF-8. Wide strings are UTF-16 where wchar_t
// has 16 bits (Windows) and UTF-32 where it has 32: each conversion reads and
// writes the form of its platform, so a character outside the Basic
// Multilingual Plane is a surrogate pair on one and a single unit on the
// other. What is not valid text (a lone surrogate, a bad UTF-8 sequence)
// becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::string toUtf8(std::wstring_view wide);
std::wstring fromUtf8(std::string_view utf8);
