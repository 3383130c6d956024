// Opening the file a reader decodes, and telling two names of one file apart.
#pragma once

#include "test_state.h"
#include "unique_fd.h"

#include <cstdint>
#include <string>

namespace lti_impl {

// Opens `path` for reading when it names a regular file (not a folder, FIFO
// or device, which are refused at once rather than waited on), with its size
// and identity. An invalid file on failure, a bad path included.
UniqueFd openRegularFile(const std::wstring& path, std::uint64_t* size, FileIdentity* identity);

// The identity of the file a path names (device and file number), so that
// faults armed for one name of a file reach every name of it.
FileIdentity identityOf(const std::wstring& path);

}  // namespace lti_impl
