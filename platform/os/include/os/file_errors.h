// Error codes of the file calls, beyond those of win32_types.h.
#pragma once

#include "os/win32_types.h"

constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
