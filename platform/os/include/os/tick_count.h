// The system tick count: milliseconds of a monotonic clock.
//
// Tests and the simulated host may replace the clock by a manual one
// (os_test::useManualClock in os/test_clock.h); timers and every reader of
// GetTickCount64 then see the same, controlled time.
#pragma once

#include "os/win32_types.h"

using ULONGLONG = unsigned long long;

// Milliseconds since an arbitrary start; never goes back. Any thread.
ULONGLONG GetTickCount64();
// The low 32 bits of GetTickCount64, as the older call gives them.
DWORD GetTickCount();
