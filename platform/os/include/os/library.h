// Library location and loading: the Windows module calls on top of dlopen.
//
// A module handle is the handle dlopen returns. Paths are wide strings; the
// file system sees them as UTF-8. The separator is '/', and '\\' is accepted.
#pragma once

#include "os/win32_types.h"

#include <string>
#include <string_view>

constexpr DWORD LOAD_LIBRARY_SEARCH_USER_DIRS = 0x00000400;
constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x00001000;
constexpr UINT CP_ACP = 0;

// Loads a library by path or by bare name. A bare name is looked up in the
// folders added with AddDllDirectory when LOAD_LIBRARY_SEARCH_USER_DIRS is
// given, then by the ordinary search. Null with ERROR_MOD_NOT_FOUND on failure.
HMODULE LoadLibraryExW(const wchar_t* fileName, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryA(const char* fileName);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* procName);

// The full path of a loaded module (null: the program itself), truncated to
// `size` characters with ERROR_INSUFFICIENT_BUFFER; 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, wchar_t* fileName, DWORD size);

// Adds a folder to the user search folders; the cookie is never null on success.
DLL_DIRECTORY_COOKIE AddDllDirectory(const wchar_t* newDirectory);
// Sets the one folder that the standard search (LoadLibraryExW without a
// LOAD_LIBRARY_SEARCH_* flag, LoadLibraryA) tries for a bare name before the
// ordinary search; null or empty takes it away again.
BOOL SetDllDirectoryW(const wchar_t* pathName);
BOOL DisableThreadLibraryCalls(HMODULE module);

// Narrow (UTF-8 here) to wide text; the count convention of the Windows call.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* multiByte, int multiByteCount,
                        wchar_t* wide, int wideCount);

namespace os {

// The platform's path separator; '\\' is accepted as well wherever a path is cut.
constexpr wchar_t kPathSeparator = L'/';
inline bool isPathSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Wide text (UTF-32) to and from the UTF-8 the file system takes.
std::string toUtf8(std::wstring_view wide);
std::wstring fromUtf8(std::string_view utf8);

}  // namespace os
