// The user's temporary folder.
//
// The folder is private: <TMPDIR or /tmp>/veltrane-<uid>/, created with mode
// 0700 on first use. An existing entry of that name is accepted only when it
// is a real directory (not a link), owned by the user and closed to everyone
// else; otherwise the call fails with ERROR_ACCESS_DENIED, so nothing is ever
// written where another user could reach or redirect it.
#pragma once

#include "os/file_errors.h"
#include "os/win32_types.h"


// Copies the folder, ending in the path separator, into `buffer`. Returns the
// characters copied without the NUL; when `bufferLength` is too small, the
// size needed including the NUL and nothing is copied; 0 on failure.
DWORD GetTempPathW(DWORD bufferLength, wchar_t* buffer);
