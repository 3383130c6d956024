// Delay loading: a library bound at the first call of one of its functions.
//
// A delay-load import library (built beside the library it imports) defines
// each imported function as a thunk that resolves its target through
// delayLoadHelper on first use. The helper loads the library by the ordinary
// search; when that fails it offers the failure to __pfnDliFailureHook2, and
// when nobody supplies a module it raises VcppException(ERROR_SEVERITY_ERROR,
// ERROR_MOD_NOT_FOUND) at the calling site. Loading is serialised, so the
// library is bound once however many threads call at the same moment.
#pragma once

#include "os/structured_exception.h"
#include "os/win32_types.h"

#include <atomic>
#include <mutex>

// The facility of the delay-load failure codes:
// VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND) = 0xC06D007E.
constexpr DWORD FACILITY_VISUALCPP = 0x6D;
constexpr DWORD VcppException(DWORD severity, DWORD error) {
  return severity | (FACILITY_VISUALCPP << 16) | error;
}

enum {
  dliStartProcessing = 0,
  dliNotePreLoadLibrary = 1,
  dliNotePreGetProcAddress = 2,
  dliFailLoadLib = 3,
  dliFailGetProc = 4,
  dliNoteEndProcessing = 5,
};

struct DelayLoadProc {
  BOOL fImportByName;       // always true here
  const char* szProcName;   // the symbol being bound
};

// What a notification hook is told.
struct DelayLoadInfo {
  DWORD cb;                 // size of this record
  const char* szDll;        // the library's file name
  DelayLoadProc dlp;        // the function being bound
  HMODULE hmodCur;          // the library's handle once loaded
  FARPROC pfnCur;           // the bound function, once found
  DWORD dwLastError;        // the error of the failed step
};

using PfnDliHook = FARPROC(WINAPI*)(unsigned notification, DelayLoadInfo* info);

// Called when a step fails; a non-null answer (a module for dliFailLoadLib,
// a function for dliFailGetProc) lets the binding go on. Each module has its
// own; a module installs its hook by defining this variable with its hook as
// the initial value (the helper's own definition is weak and null). Const, as
// the compiler's delayimp.h declares it: assigning it at run time is refused.
extern "C" const PfnDliHook __pfnDliFailureHook2;

// One delay-loaded library, as the import library describes it.
struct DelayLoadImport {
  explicit DelayLoadImport(const char* name) : dllName(name) {}
  const char* dllName;                    // the library's file name
  std::atomic<HMODULE> module{nullptr};   // bound module, null until the first successful load
  std::mutex loadMutex;                   // serialises the first load
};

// Binds `procName` of `import`, loading the library if needed. Raises the
// delay-load structured exceptions on failure; never returns null.
FARPROC delayLoadHelper(DelayLoadImport& import, const char* procName);

constexpr DWORD kDelayLoadModNotFound = 0xC06D007E;
constexpr DWORD kDelayLoadProcNotFound = 0xC06D007F;
