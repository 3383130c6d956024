// Threads: the calling thread's pseudo handle and its scheduling priority.
#pragma once

#include "os/win32_types.h"

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// A pseudo handle that stands for the calling thread wherever it is used;
// it needs no closing.
HANDLE GetCurrentThread();
// Sets the priority of the thread `thread` stands for, which here must be
// the calling thread's pseudo handle (else ERROR_INVALID_HANDLE). A priority
// not listed above fails with ERROR_INVALID_PARAMETER; one above normal the
// process may not take fails with ERROR_ACCESS_DENIED. The threads of a
// lower priority run only where the others leave a processor free.
BOOL SetThreadPriority(HANDLE thread, int priority);
// The priority last set on the calling thread's pseudo handle (normal at
// first); THREAD_PRIORITY_ERROR_RETURN for another handle.
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
int GetThreadPriority(HANDLE thread);
