// The loader's side of DllMain: when the module that holds this file is loaded,
// its DllMain hears DLL_PROCESS_ATTACH with the module's own handle, and
// DLL_PROCESS_DETACH when it is unloaded.
#include "os/win32_types.h"

#include <dlfcn.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

HMODULE g_self = nullptr;

HMODULE moduleOfThisFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&moduleOfThisFile), &info) == 0 || info.dli_fname == nullptr)
    return nullptr;
  HMODULE self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (self == nullptr) self = dlopen(nullptr, RTLD_LAZY);  // linked into a program
  // The handle only names the module; the reference it took is given back at once.
  if (self != nullptr) dlclose(self);
  return self;
}

__attribute__((constructor)) void processAttach() {
  g_self = moduleOfThisFile();
  DllMain(g_self, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void processDetach() { DllMain(g_self, DLL_PROCESS_DETACH, nullptr); }

}  // namespace
