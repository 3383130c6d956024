// Windows: the program's account of the thread timers armed on its main
// thread, by itself and by its applications (whose imports of SetTimer and
// KillTimer are bound to these when they load), so that its message loop
// can tell when no timer is left. POSIX has this in its timer stand-in.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <cstddef>

namespace arx_host {

UINT_PTR WINAPI programSetTimer(HWND window, UINT_PTR timerId, UINT elapse, TIMERPROC procedure);
BOOL WINAPI programKillTimer(HWND window, UINT_PTR timerId);
// Thread timers (no window) armed and not yet killed.
std::size_t armedProgramTimers();
// Binds a loaded module's imports of SetTimer and KillTimer to the two above.
void bindProgramTimers(HMODULE module);

}  // namespace arx_host
#endif
