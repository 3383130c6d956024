/*
 * Tracks the windowless timers that a Windows module has armed, by pointing its imports of
 * SetTimer and KillTimer at wrappers. After bindProgramTimers has patched the module, those calls
 * reach the wrappers, which forward them to the system and update a set under a mutex.
 * armedProgramTimers reports the size of that set.
 */
#include "arx/host_timers.h"

#ifdef _WIN32
#include <mutex>
#include <set>

namespace arx_host {

namespace {

std::mutex g_mutex;            // guards the set below
std::set<UINT_PTR> g_armed;    // thread timers armed and not killed

// Replaces every import slot of `module` that holds `original`.
void bindImport(HMODULE module, FARPROC original, FARPROC replacement) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // The DOS signature is checked before e_lfanew is used to find the remaining headers.
  if (original == nullptr || dos->e_magic != IMAGE_DOS_SIGNATURE) return;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    // In a loaded module this table holds resolved addresses, so slots are matched by address and
    // the importing library's name does not matter. A zero entry ends it.
    for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk); slot->u1.Function != 0;
         ++slot) {
      if (slot->u1.Function != reinterpret_cast<ULONG_PTR>(original)) continue;
      DWORD protection = 0;
      // Import slots may lie in read-only memory. If the protection cannot be changed, the slot
      // keeps its original function.
      if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection)) continue;
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      // Puts the old protection back; the call needs a valid place for the previous value, so the
      // variable is used for both.
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
    }
  }
}

}  // namespace

UINT_PTR WINAPI programSetTimer(HWND window, UINT_PTR timerId, UINT elapse, TIMERPROC procedure) {
  const UINT_PTR id = SetTimer(window, timerId, elapse, procedure);
  // Without a window the system chooses the id of a new timer, so the returned id is recorded and
  // not the one passed in. Window timers are not counted.
  if (id != 0 && window == nullptr) {
    std::lock_guard lock(g_mutex);
    g_armed.insert(id);
  }
  return id;
}

BOOL WINAPI programKillTimer(HWND window, UINT_PTR timerId) {
  const BOOL killed = KillTimer(window, timerId);
  if (window == nullptr) {
    std::lock_guard lock(g_mutex);
    g_armed.erase(timerId);
  }
  return killed;
}

std::size_t armedProgramTimers() {
  std::lock_guard lock(g_mutex);
  return g_armed.size();
}

void bindProgramTimers(HMODULE module) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  bindImport(module, GetProcAddress(user32, "SetTimer"), reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&programSetTimer)));
  bindImport(module, GetProcAddress(user32, "KillTimer"), reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&programKillTimer)));
}

}  // namespace arx_host
#endif
