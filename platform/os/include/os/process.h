// The current process.
#pragma once

#include "os/win32_types.h"

// The process id; stable for the life of the process.
DWORD GetCurrentProcessId();
