// File existence and deletion by wide path. A backslash in a path counts as
// the path separator.
#pragma once

#include "os/file_errors.h"
#include "os/win32_types.h"



// Deletes a file (not a directory). FALSE with GetLastError on failure:
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_ACCESS_DENIED.
BOOL DeleteFileW(const wchar_t* path);
