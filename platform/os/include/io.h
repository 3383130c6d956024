// The C runtime's low-level file calls by wide path.
#pragma once

// Access test: mode 0 existence, 2 write, 4 read, 6 read and write. 0 when the
// access is allowed, else -1 with errno (ENOENT, EACCES, EINVAL for a bad mode).
// A backslash in the path counts as the path separator.
int _waccess(const wchar_t* path, int mode);
