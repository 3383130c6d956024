// The host's row object: the bytes one row iterator copy writes into.
#pragma once

#include <cstdint>
#include <memory>

namespace Atil {

// Thread-safety: one object is not used by two threads at once.
class RowBuffer {
 public:
  RowBuffer() = default;
  // A zero-filled row of `capacity` bytes. Allocation never throws: when it
  // fails, or for a capacity of 0 or less, the row is empty (capacity 0, no bytes).
  explicit RowBuffer(std::int32_t capacity);

  std::int32_t capacity() const { return m_capacity; }
  // The row's bytes; null for an empty row.
  std::uint8_t* bytes() { return m_bytes.get(); }
  const std::uint8_t* bytes() const { return m_bytes.get(); }

 private:
  std::unique_ptr<std::uint8_t[]> m_bytes;  // `m_capacity` bytes, or null
  std::int32_t m_capacity = 0;              // size of `m_bytes` in bytes
};

}  // namespace Atil
