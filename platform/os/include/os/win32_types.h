// Basic Windows types and constants, as the plug-in's Windows calls use them.
#pragma once

#include <cstdint>

using DWORD = unsigned long;
using BOOL = int;
using UINT = unsigned int;
using ULONG_PTR = std::uintptr_t;
using LPVOID = void*;
using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;
using FARPROC = void*;
using DLL_DIRECTORY_COOKIE = void*;

#ifndef WINAPI
#define WINAPI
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
