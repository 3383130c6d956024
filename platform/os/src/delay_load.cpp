/*
 * Resolves a delay-loaded function on request: the library is loaded on first need and its handle
 * kept in the import, then the procedure is looked up by name on each call. When either step
 * fails, the failure hook, if there is one, may supply a substitute. Without a substitute, a
 * structured exception carrying the details is raised.
 */
#include "os/delay_load.h"

#include "os/library.h"
#include "os/structured_exception.h"


namespace {

DelayLoadInfo makeInfo(const DelayLoadImport& import, const char* procName) {
  DelayLoadInfo info{};
  info.cb = sizeof info;
  info.szDll = import.dllName;
  info.dlp.fImportByName = TRUE;
  info.dlp.szProcName = procName;
  return info;
}

[[noreturn]] void raiseDelayLoadFailure(DWORD code, DelayLoadInfo& info) {
  ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(&info);
  RaiseException(code, 0, 1, &argument);
}

HMODULE loadImport(DelayLoadImport& import, const char* procName) {
  if (HMODULE loaded = import.module.load(std::memory_order_acquire)) return loaded;
  DelayLoadInfo info = makeInfo(import, procName);
  {
    // The failure is raised after the lock is given back: a handler may leave
    // by a jump that unwinds nothing.
    std::lock_guard lock(import.loadMutex);
    // Another thread may have loaded the module while this one waited. The mutex already orders
    // this read, so relaxed is enough.
    if (HMODULE loaded = import.module.load(std::memory_order_relaxed)) return loaded;
    HMODULE module = LoadLibraryA(import.dllName);
    if (module == nullptr) {
      info.dwLastError = GetLastError();
      if (__pfnDliFailureHook2 != nullptr)
        module = reinterpret_cast<HMODULE>(__pfnDliFailureHook2(dliFailLoadLib, &info));
    }
    // A module supplied by the hook is stored too, so later calls return it without asking again.
    if (module != nullptr) {
      import.module.store(module, std::memory_order_release);
      return module;
    }
  }
  SetLastError(info.dwLastError);
  raiseDelayLoadFailure(kDelayLoadModNotFound, info);
}

}  // namespace

FARPROC delayLoadHelper(DelayLoadImport& import, const char* procName) {
  HMODULE module = loadImport(import, procName);
  FARPROC proc = GetProcAddress(module, procName);
  if (proc == nullptr) {
    DelayLoadInfo info = makeInfo(import, procName);
    info.hmodCur = module;
    info.dwLastError = GetLastError();
    if (__pfnDliFailureHook2 != nullptr) proc = __pfnDliFailureHook2(dliFailGetProc, &info);
    if (proc == nullptr) raiseDelayLoadFailure(kDelayLoadProcNotFound, info);
  }
  return proc;
}
