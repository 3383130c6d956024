// File-name extensions, compared without regard to case.
#pragma once

#include <string>
#include <string_view>

// True when the text from the last '.' of `path` is `dotExtension` (".sid"), in any case.
bool hasExtension(const std::wstring& path, std::wstring_view dotExtension);

// True when `text` equals `expected` (lower-case ASCII) in any case.
bool equalsIgnoringCase(std::string_view text, std::string_view expected);
