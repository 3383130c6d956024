#include "image/decoder_call.h"

#include "image/mrsid_image.h"

#include "MrSIDImageReader.h"

#include <windows.h>

#include <delayimp.h>

#include <mutex>

// Builds with AddressSanitizer check for leaks at exit; an abandoned reader
// is kept on purpose, so the checker is told (its interface comes with the
// compiler; other builds have nothing to tell).
#if defined(__SANITIZE_ADDRESS__)
#define VELTRANE_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANE_LEAK_CHECKER 1
#endif
#endif
#ifdef VELTRANE_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::mutex g_faultsMutex;             // guards the one below
std::vector<DecoderFault> g_faults;   // not yet reported

// Codes of the library's delay-load helper: the library could not be bound.
bool isBindFailure(DWORD code) { return (code & 0x0FFF0000u) == (FACILITY_VISUALCPP << 16); }

}  // namespace

bool decoderFaulted(const MrSIDImage& image) noexcept {
  return image.decoderFaultCode() != 0 || (image.m_fileFault && image.m_fileFault->load() != 0);
}

bool settleDecoderCall(MrSIDImage& image, DWORD code) {
  if (code == 0) return true;
  if (isBindFailure(code)) throw StructuredFailure(code);
  image.m_decoderFault.store(static_cast<std::uint32_t>(code));
  if (image.m_fileFault) {
    // Readers of one file decoding at once may fault together: the file's
    // first fault is the one reported.
    std::uint32_t none = 0;
    if (!image.m_fileFault->compare_exchange_strong(none, static_cast<std::uint32_t>(code))) return false;
  }
  try {
    std::lock_guard lock(g_faultsMutex);
    g_faults.push_back({image.m_path, static_cast<std::uint32_t>(code)});
  } catch (...) {
    // Out of memory: the fault goes unreported; the reader stays shut all the same.
  }
  return false;
}

std::vector<DecoderFault> takeDecoderFaults() {
  std::lock_guard lock(g_faultsMutex);
  std::vector<DecoderFault> taken;
  taken.swap(g_faults);
  return taken;
}

void abandonReader(LizardTech::MrSIDImageReader* reader) noexcept {
  // Nothing else: the pointer is dropped, the reader never released.
#ifdef VELTRANE_LEAK_CHECKER
  if (reader != nullptr) __lsan_ignore_object(reader);
#else
  (void)reader;
#endif
}
