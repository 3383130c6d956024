// Fuzzes the view-file parser with arbitrary text. Accepted views must hold
// values in their valid ranges.
#include "codec/view_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ViewFile view;
  if (parseViewText(reinterpret_cast<const char*>(data), size, view)) {
    const bool valid = !view.sidPath.empty() && view.x >= 0 && view.y >= 0 && view.width >= 1 && view.height >= 1 &&
                       view.magnification > 0 && view.magnification <= 1 && view.scale > 0 && view.scale <= 1;
    if (!valid) std::abort();
  }
  return 0;
}
