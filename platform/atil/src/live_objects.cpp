// The interfaces' constructors and destructors keep the live counts.
#include "live_objects.h"

#include "atil/read_image_file.h"
#include "atil/row_iterator.h"

namespace atil_detail {

// Each caller gets a reference to the same counters, so changes made through it are seen
// everywhere.
LiveObjectCounts& liveObjectCounts() {
  // Built at the first call, so objects created during another file's static initialisation still
  // find it ready.
  static LiveObjectCounts counts;
  return counts;
}

}  // namespace atil_detail

namespace Atil {

using atil_detail::liveObjectCounts;

// If a derived constructor throws, the base destructor still runs and the count stays balanced.
ReadImageFileInterface::ReadImageFileInterface() { ++liveObjectCounts().files; }
ReadImageFileInterface::~ReadImageFileInterface() { --liveObjectCounts().files; }
ReadImageFileFrameInterface::ReadImageFileFrameInterface() { ++liveObjectCounts().frames; }
ReadImageFileFrameInterface::~ReadImageFileFrameInterface() { --liveObjectCounts().frames; }
RowIteratorInterface::RowIteratorInterface() { ++liveObjectCounts().iterators; }
RowIteratorInterface::~RowIteratorInterface() { --liveObjectCounts().iterators; }

}  // namespace Atil
