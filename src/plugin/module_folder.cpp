#include "plugin/module_folder.h"

#include "image/file_path.h"

#include "acutads.h"

#include <windows.h>

#include <cwchar>

wchar_t moduleFolder[MAX_PATH] = {};

// This module's delay-load failure hook: the helper's hook variable is const,
// so it is defined once here with its value.
extern "C" const PfnDliHook __pfnDliFailureHook2 = delayLoadFailureHook;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  DisableThreadLibraryCalls(module);
  const DWORD length = GetModuleFileNameW(module, moduleFolder, MAX_PATH);
  // A truncated path names some other folder: treat it as unknown.
  if (length == 0 || length >= MAX_PATH) {
    moduleFolder[0] = L'\0';
    return TRUE;
  }
  wchar_t* lastSeparator = nullptr;
  for (wchar_t* p = moduleFolder; *p != L'\0'; ++p)
    if (isPathSeparator(*p)) lastSeparator = p;
  if (lastSeparator != nullptr) *lastSeparator = L'\0';
  AddDllDirectory(moduleFolder);
  return TRUE;
}

FARPROC WINAPI delayLoadFailureHook(unsigned notification, DelayLoadInfo* info) {
  if (notification != dliFailLoadLib || info == nullptr || info->szDll == nullptr || moduleFolder[0] == L'\0')
    return nullptr;

  wchar_t name[MAX_PATH] = {};
  wchar_t path[MAX_PATH] = {};
  HMODULE module = nullptr;
  const bool named = MultiByteToWideChar(CP_ACP, 0, info->szDll, -1, name, MAX_PATH) > 0;
  // A path cut short by the buffer would name another file: never load it.
  const int length = std::swprintf(path, MAX_PATH, L"%ls%lc%ls", moduleFolder, static_cast<wint_t>(kPathSeparator), name);
  if (named && length > 0 && length < static_cast<int>(MAX_PATH))
    module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_USER_DIRS);
  if (module != nullptr) return reinterpret_cast<FARPROC>(module);

  acutPrintf(L"\nVeltrane: Delay-load FAILED for %hs (last error=%u)", info->szDll,
             static_cast<unsigned>(GetLastError()));
  return nullptr;
}
