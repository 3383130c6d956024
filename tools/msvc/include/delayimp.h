// The compiler's delay-load helper header, as its documentation gives it:
// the notification record, the hook type and the two hooks, which are const
// (defined once, with their initializer, by the module that installs them).
#pragma once
#include <windows.h>

#ifndef ExternC
#define ExternC extern "C"
#endif

typedef struct DelayLoadProc {
  BOOL fImportByName;
  union {
    LPCSTR szProcName;
    DWORD dwOrdinal;
  };
} DelayLoadProc;

typedef struct DelayLoadInfo {
  DWORD cb;
  const void* pidd;
  FARPROC* ppfn;
  LPCSTR szDll;
  DelayLoadProc dlp;
  HMODULE hmodCur;
  FARPROC pfnCur;
  DWORD dwLastError;
} DelayLoadInfo, *PDelayLoadInfo;

typedef FARPROC(WINAPI* PfnDliHook)(unsigned dliNotify, PDelayLoadInfo pdli);

enum {
  dliStartProcessing,
  dliNoteStartProcessing = dliStartProcessing,
  dliNotePreLoadLibrary,
  dliNotePreGetProcAddress,
  dliFailLoadLib,
  dliFailGetProc,
  dliNoteEndProcessing,
};

#define FACILITY_VISUALCPP ((LONG)0x6d)
#define VcppException(sev, err) ((sev) | (FACILITY_VISUALCPP << 16) | err)

#ifdef DELAYIMP_INSECURE_WRITABLE_HOOKS
ExternC PfnDliHook __pfnDliNotifyHook2;
ExternC PfnDliHook __pfnDliFailureHook2;
#else
ExternC const PfnDliHook __pfnDliNotifyHook2;
ExternC const PfnDliHook __pfnDliFailureHook2;
#endif
