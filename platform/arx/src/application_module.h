// The program's loading of an application module: dlopen on POSIX, the
// module loader on Windows.
#pragma once

#include <string>

namespace arx_host {

// Null on failure, with the loader's reason in `error`.
void* openApplicationModule(const std::wstring& path, std::wstring& error);
void* applicationSymbol(void* module, const char* name);
void closeApplicationModule(void* module);

}  // namespace arx_host
