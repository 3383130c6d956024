/*
 * Computes a 64-bit checksum by folding the input eight bytes at a time into one running state,
 * then scrambling that state.
 */
#include "sidformat/checksum.h"

#include "sidformat/byte_io.h"

#include <bit>

namespace sidformat {

namespace {

constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kP3 = 0x165667B19E3779F9ull;

inline std::uint64_t step(std::uint64_t h, std::uint64_t word) {
  h ^= word * kP2;
  return std::rotl(h, 31) * kP1;
}

}  // namespace

std::uint64_t checksum64(const void* data, size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Mixing in the size separates inputs that differ just in trailing zero bytes, which the
  // zero-padded tail would otherwise turn into the same word.
  std::uint64_t h = kP3 ^ (static_cast<std::uint64_t>(size) * kP1);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) h = step(h, loadLE<std::uint64_t>(p + i));
  if (i < size) {
    std::uint8_t tail[8] = {};
    std::memcpy(tail, p + i, size - i);
    h = step(h, loadLE<std::uint64_t>(tail));
  }
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

}  // namespace sidformat
