// The format's 64-bit checksum of a byte range (header, tile index, each tile).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sidformat {

// Pure; the exact algorithm is in docs/sid-file-format.md.
std::uint64_t checksum64(const void* data, size_t size);

}  // namespace sidformat
