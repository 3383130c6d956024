// Thunks that bind the decoder library at the first call of each exported
// function, as the platform's delay-load import library does.
#include "exports.h"
#include "os/delay_load.h"

#include <atomic>

namespace {

DelayLoadImport g_decoder{LTI_DSDK_LIBRARY_NAME};

// The function behind `slot`, bound at its first call. A failed bind raises
// and is tried again at the next call. No static initialisation guard is
// held across the bind: a handler of the failure may leave by a jump.
template <class Fn>
Fn bound(std::atomic<FARPROC>& slot, const char* name) {
  FARPROC function = slot.load(std::memory_order_acquire);
  if (function == nullptr) {
    function = delayLoadHelper(g_decoder, name);
    slot.store(function, std::memory_order_release);
  }
  // Through the generic function type, as every bound function is called by
  // its own type.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(function));
}

std::atomic<FARPROC> g_lti_dsdk_create_reader{nullptr};  // once bound
std::atomic<FARPROC> g_lti_dsdk_reader_initialize{nullptr};  // once bound
std::atomic<FARPROC> g_lti_dsdk_stage_read{nullptr};  // once bound
std::atomic<FARPROC> g_lti_dsdk_image_num_bands{nullptr};  // once bound
std::atomic<FARPROC> g_lti_dsdk_image_data_type{nullptr};  // once bound
std::atomic<FARPROC> g_lti_dsdk_num_bytes{nullptr};  // once bound

}  // namespace

#define CALL(function) bound<decltype(&function)>(g_##function, #function)

namespace LizardTech {

#include "exported_functions.inc"

}  // namespace LizardTech
