// Thread timers without a window: SetTimer / KillTimer.
//
// A timer belongs to the thread that set it. When it falls due, that thread's
// message loop (os_host::pumpMessages and friends, os/message_loop.h) calls
// its procedure on that thread, with WM_TIMER, the timer id and the tick count.
// A timer is periodic, as on the real platform: it falls due again `elapse` ms
// after each call until killed. A loop that is not pumped for several periods
// calls the procedure once, not once per period missed.
#pragma once

#include "os/win32_types.h"

#include <cstdint>

using HWND = void*;
using UINT_PTR = std::uintptr_t;
using TIMERPROC = void(CALLBACK*)(HWND window, UINT message, UINT_PTR timerId, DWORD tickCount);

constexpr UINT WM_TIMER = 0x0113;
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

// Arms a timer of the calling thread and returns its id (never 0). With
// `window` null, `timerId` replaces the calling thread's timer of that id when
// there is one; otherwise a new id is made. The interval is clamped to
// USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM. Fails (0) for a window, which this
// platform has none of, and for a null procedure.
UINT_PTR SetTimer(HWND window, UINT_PTR timerId, UINT elapse, TIMERPROC procedure);

// Disarms the calling thread's timer `timerId`; FALSE when there is none.
// Safe inside the timer's own procedure.
BOOL KillTimer(HWND window, UINT_PTR timerId);
