// A frame's pixels, served one row at a time. The host pulls every row with
// copyRow then advance, from the top row down (or the bottom row up, for a
// frame that only supports that row order).
//
// A colour row is width x 4 bytes (R, G, B, A per pixel); a grey row is width
// bytes. Iterators are created by a frame, owned by the host and destroyed
// through the virtual destructor.
#pragma once

#include "atil/row_buffer.h"

#include <cstdint>

namespace Atil {

// Thread-safety: driven by one thread at a time.
class RowIteratorInterface {
 public:
  // The operations in the host's slot order.
  virtual ~RowIteratorInterface();
  // Bytes in one delivered row.
  virtual std::int32_t rowSize() const = 0;
  // Copies the current row into `row`; never advances. An iterator that
  // cannot deliver the row leaves the row's bytes as they were.
  virtual void copyRow(RowBuffer* row) = 0;
  // Moves to the next row; true while that row is still inside the frame.
  virtual bool advance() = 0;
  virtual std::int32_t rowCount() const = 0;
  virtual std::int32_t columnCount() const = 0;
  // Back to the first row; 0 on success.
  virtual std::int32_t rewind() = 0;
  // Frees what the iterator holds for speed; later copies get it again.
  virtual void release() = 0;

  RowIteratorInterface(const RowIteratorInterface&) = delete;
  RowIteratorInterface& operator=(const RowIteratorInterface&) = delete;

 protected:
  // Counts the live iterators, for the host's leak checks.
  RowIteratorInterface();
};

}  // namespace Atil
