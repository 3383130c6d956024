/*
 * Maps library loading, symbol lookup, module paths and text conversion onto the dynamic loader.
 * LoadLibraryA widens its name and goes through LoadLibraryExW, which picks the folders to try
 * from the flags and ends with the loader's own search. The folder settings are shared by the
 * whole process under one mutex, while the last error belongs to each thread.
 */
#include "os/library.h"

#include "wide_text.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Per thread, so a failure on one thread cannot overwrite the code another is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

std::mutex g_userDirsMutex;
std::vector<std::wstring> g_userDirs;  // AddDllDirectory folders, in order added
std::wstring g_dllDirectory;           // the SetDllDirectoryW folder; empty when none

bool hasSeparator(std::wstring_view path) {
  for (wchar_t c : path)
    if (os::isPathSeparator(c)) return true;
  return false;
}

std::string toFileSystemPath(std::wstring_view path) {
  std::wstring normal(path);
  for (wchar_t& c : normal)
    if (c == L'\\') c = os::kPathSeparator;
  return os::toUtf8(normal);
}

// RTLD_NOW makes an unresolved function fail the load here, not at its first call. RTLD_LOCAL
// keeps the library's symbols from resolving references in libraries loaded later.
HMODULE openLibrary(const std::string& path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

namespace os {

// The stand-ins' one conversion, for the callers that name it here.
std::string toUtf8(std::wstring_view wide) { return widetext::toUtf8(wide); }
std::wstring fromUtf8(std::string_view utf8) { return widetext::fromUtf8(utf8); }

}  // namespace os

HMODULE LoadLibraryExW(const wchar_t* fileName, HANDLE /*reserved*/, DWORD flags) {
  if (fileName == nullptr || *fileName == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::wstring_view name(fileName);
  HMODULE module = nullptr;
  // A name with a separator is opened at that path alone; the search folders are for bare names.
  if (hasSeparator(name)) {
    module = openLibrary(toFileSystemPath(name));
  } else {
    if (flags & LOAD_LIBRARY_SEARCH_USER_DIRS) {
      std::vector<std::wstring> dirs;
      {
        // The list is copied so that the lock is free during dlopen: a library's constructors run
        // inside it and may call AddDllDirectory, which takes the same mutex.
        std::lock_guard lock(g_userDirsMutex);
        dirs = g_userDirs;
      }
      for (const std::wstring& dir : dirs) {
        std::wstring path = dir;
        path += os::kPathSeparator;
        path += name;
        if ((module = openLibrary(toFileSystemPath(path))) != nullptr) break;
      }
    }
    constexpr DWORD kSearchFlags = LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    // The SetDllDirectoryW folder counts only when the caller passed neither search flag.
    if ((flags & kSearchFlags) == 0) {
      std::wstring dir;
      {
        std::lock_guard lock(g_userDirsMutex);
        dir = g_dllDirectory;
      }
      if (!dir.empty()) {
        std::wstring path = dir;
        path += os::kPathSeparator;
        path += name;
        module = openLibrary(toFileSystemPath(path));
      }
    }
    // The ordinary search: already loaded libraries, then the loader's folders.
    if (module == nullptr) module = openLibrary(toFileSystemPath(name));
  }
  SetLastError(module ? ERROR_SUCCESS : ERROR_MOD_NOT_FOUND);
  return module;
}

HMODULE LoadLibraryA(const char* fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::wstring wide = os::fromUtf8(fileName);
  // With flags of 0, the AddDllDirectory folders are skipped and the SetDllDirectoryW folder is
  // tried first.
  return LoadLibraryExW(wide.c_str(), nullptr, 0);
}

BOOL FreeLibrary(HMODULE module) {
  return module != nullptr && dlclose(module) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
  if (module == nullptr || procName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* proc = dlsym(module, procName);
  SetLastError(proc ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(proc);
}

DWORD GetModuleFileNameW(HMODULE module, wchar_t* fileName, DWORD size) {
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string path;
  link_map* map = nullptr;
  // The loader gives the main program an empty name, so its handle takes the same branch as a null
  // module.
  if (module != nullptr && dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
      map->l_name != nullptr && map->l_name[0] != '\0') {
    path = map->l_name;
  } else {
    // The program itself.
    char exe[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    path.assign(exe, static_cast<size_t>(n));
  }
  std::wstring wide = os::fromUtf8(path);
  // The size includes the terminator. A path of 10 characters with size 11 fits and returns 10;
  // with size 10 it is cut to 9 characters and also returns 10, so only the last error tells the
  // two apart.
  if (wide.size() >= size) {
    // Truncated and terminated, as the Windows call does.
    std::copy_n(wide.data(), size - 1, fileName);
    fileName[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(wide.begin(), wide.end(), fileName);
  fileName[wide.size()] = L'\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(wide.size());
}

DLL_DIRECTORY_COOKIE AddDllDirectory(const wchar_t* newDirectory) {
  if (newDirectory == nullptr || *newDirectory == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(g_userDirsMutex);
  // The cookie is the folder's position plus one, so the first folder gets 1 and no cookie is
  // null. Adding the same text again returns its earlier cookie, which stays valid because the
  // list only grows.
  for (size_t i = 0; i < g_userDirs.size(); ++i)
    if (g_userDirs[i] == newDirectory) return reinterpret_cast<DLL_DIRECTORY_COOKIE>(i + 1);
  g_userDirs.emplace_back(newDirectory);
  return reinterpret_cast<DLL_DIRECTORY_COOKIE>(g_userDirs.size());
}

BOOL SetDllDirectoryW(const wchar_t* pathName) {
  std::lock_guard lock(g_userDirsMutex);
  // Null clears the folder, and LoadLibraryExW then skips that step.
  g_dllDirectory = pathName != nullptr ? pathName : L"";
  return TRUE;
}

BOOL DisableThreadLibraryCalls(HMODULE module) { return module != nullptr ? TRUE : FALSE; }

int MultiByteToWideChar(UINT /*codePage*/, DWORD /*flags*/, const char* multiByte, int multiByteCount,
                        wchar_t* wide, int wideCount) {
  if (multiByte == nullptr || wideCount < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A count of -1 means the text is NUL-terminated, and the NUL is converted too.
  std::string_view text = multiByteCount < 0 ? std::string_view(multiByte, std::strlen(multiByte) + 1)
                                             : std::string_view(multiByte, static_cast<size_t>(multiByteCount));
  std::wstring converted = os::fromUtf8(text);
  // A wide count of 0 asks for the size needed and writes nothing: "ab" with a byte count of -1
  // gives 3, the NUL included.
  if (wideCount == 0) return static_cast<int>(converted.size());
  if (converted.size() > static_cast<size_t>(wideCount)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // No terminator is added here. "ab" with a byte count of 2 writes two characters, and the caller
  // must end the text.
  std::copy(converted.begin(), converted.end(), wide);
  return static_cast<int>(converted.size());
}
