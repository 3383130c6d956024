// Counts of the files, frames and row iterators that codecs have made and
// the host has not yet destroyed.
#pragma once

#include <atomic>

namespace atil_detail {

// Thread-safety: atomics, safe from any thread.
struct LiveObjectCounts {
  std::atomic<int> files{0};      // live ReadImageFileInterface objects
  std::atomic<int> frames{0};     // live ReadImageFileFrameInterface objects
  std::atomic<int> iterators{0};  // live RowIteratorInterface objects
};

LiveObjectCounts& liveObjectCounts();

}  // namespace atil_detail
