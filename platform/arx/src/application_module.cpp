/*
 * Loads an application's shared library into the process, looks up exported names in it and
 * unloads it, through the Win32 loader or dlopen. The handle from opening is what the other two
 * calls take. A failed open gives null and a readable reason; a successful one leaves `error`
 * untouched.
 */
#include "application_module.h"

#include "wide_text.h"

#ifdef _WIN32
#include "arx/host_timers.h"

#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace arx_host {

#ifdef _WIN32

void* openApplicationModule(const std::wstring& path, std::wstring& error) {
  // The module's own folder is searched for what it links, as the program does.
  HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module != nullptr) {
    bindProgramTimers(module);
    return module;
  }
  // Read before another system call can replace the thread's last error.
  const DWORD code = ::GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  error = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(code);
  if (text != nullptr) ::LocalFree(text);
  while (!error.empty() && (error.back() == L'\n' || error.back() == L'\r' || error.back() == L' ')) error.pop_back();
  return nullptr;
}

void* applicationSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeApplicationModule(void* module) { ::FreeLibrary(static_cast<HMODULE>(module)); }

#else

void* openApplicationModule(const std::wstring& path, std::wstring& error) {
  // RTLD_NOW makes an unresolved symbol fail here, with a reason, instead of at its first call;
  // RTLD_LOCAL keeps the module's symbols from resolving references in modules loaded later.
  void* module = dlopen(widetext::toUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    error = widetext::fromUtf8(reason != nullptr ? reason : "unknown error");
  }
  return module;
}

void* applicationSymbol(void* module, const char* name) { return dlsym(module, name); }

void closeApplicationModule(void* module) { dlclose(module); }

#endif

}  // namespace arx_host
