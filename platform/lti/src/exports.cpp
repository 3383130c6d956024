// The library's C entry points, the only symbols besides the test hooks that
// it exports.
#include "sid_reader.h"
#include "sidformat/sample_types.h"
#include "test_state.h"

#pragma GCC visibility push(default)
#include "exports.h"
#pragma GCC visibility pop

#include <new>

extern "C" {

LizardTech::MrSIDImageReader* lti_dsdk_create_reader() {
  if (lti_impl::takeCreateFailure()) return nullptr;
  return new (std::nothrow) lti_impl::SidReader();
}

LizardTech::lt_uint32 lti_dsdk_num_bytes(int dataType) { return sidformat::bytesPerSample(dataType); }

}  // extern "C"
