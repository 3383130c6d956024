// Thunks that bind the decoder library at the first call of each function.
#include "exports.h"
#include "os/delay_load.h"

namespace {

DelayLoadImport g_decoder{LTI_DSDK_LIBRARY_NAME};

// Resolves once per function; a failed bind raises and is tried again next call.
template <class Fn>
Fn bind(const char* name) {
  return reinterpret_cast<Fn>(delayLoadHelper(g_decoder, name));
}

}  // namespace

namespace LizardTech {

MrSIDImageReader* MrSIDImageReader::create() {
  static const auto fn = bind<decltype(&lti_dsdk_create_reader)>("lti_dsdk_create_reader");
  return fn();
}

lt_uint32 LTIUtils::getNumBytes(LTIDataType type) {
  static const auto fn = bind<decltype(&lti_dsdk_num_bytes)>("lti_dsdk_num_bytes");
  return fn(type);
}

}  // namespace LizardTech
