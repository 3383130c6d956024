// File-name extensions, compared without regard to case.
#pragma once

#include <string>
#include <string_view>

// True when the text from the last '.' of `path` is `dotExtension` (".sid"), in any case.
bool hasExtension(const std::wstring& path, std::wstring_view dotExtension);
