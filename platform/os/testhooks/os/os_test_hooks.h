// Test hooks of the Windows-call stand-ins that have no header of their own.
#pragma once

#include <string>

namespace os_test {

// Puts the private temporary folder under `root` instead of TMPDIR or /tmp;
// an empty root restores the default.
void setTempRoot(const std::wstring& root);

}  // namespace os_test
