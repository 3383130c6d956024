// Processes: the current one, and whether another one still runs.
#pragma once

#include "os/win32_types.h"

constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD STILL_ACTIVE = 259;

// The process id; stable for the life of the process.
DWORD GetCurrentProcessId();

// A handle to the process `processId`, for the access asked; null with
// GetLastError (ERROR_INVALID_PARAMETER when no such process runs) on failure.
// Close it with CloseHandle.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// STILL_ACTIVE in `exitCode` while the process runs, else its exit code
// (0 here, where a process that ended is no longer known). FALSE for a bad handle.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// Releases a handle from OpenProcess. FALSE for a null handle.
BOOL CloseHandle(HANDLE handle);
