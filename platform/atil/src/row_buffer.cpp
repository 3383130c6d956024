/*
 * Allocates zero-filled row storage without throwing; the capacity is recorded only after the
 * allocation succeeds.
 */
#include "atil/row_buffer.h"

#include <new>

namespace Atil {

RowBuffer::RowBuffer(std::int32_t capacity) {
  if (capacity <= 0) return;
  m_bytes.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(capacity)]());
  if (m_bytes != nullptr) m_capacity = capacity;
}

}  // namespace Atil
