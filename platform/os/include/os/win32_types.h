// Basic Windows types and constants, as the plug-in's Windows calls use them.
#pragma once

#include <cstdint>

// 32 bits, as on Windows (where it is an unsigned long, and long is 32 bits).
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using UINT = unsigned int;
using ULONG_PTR = std::uintptr_t;
using LPVOID = void*;
using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;
// A function pointer, as on 64-bit Windows: a module handle or a data
// pointer converts to it only by reinterpret_cast.
using FARPROC = std::intptr_t (*)();
using PVOID = void*;
using DLL_DIRECTORY_COOKIE = void*;

// Calling conventions: the platform default here; __stdcall on 32-bit Windows.
#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef NTAPI
#define NTAPI
#endif

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD MAX_PATH = 260;

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// The calling thread's last error, as the Windows calls set it.
DWORD GetLastError();
void SetLastError(DWORD error);
