// The Windows calls the plug-in makes, on POSIX: types, timers, the clock,
// the temporary folder, processes, files, modules and libraries, and
// structured exceptions.
#pragma once

#include "os/file_access.h"
#include "os/file_errors.h"
#include "os/library.h"
#include "os/process.h"
#include "os/structured_exception.h"
#include "os/temp_path.h"
#include "os/threads.h"
#include "os/tick_count.h"
#include "os/timers.h"
#include "os/win32_types.h"
