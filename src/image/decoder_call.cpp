#include "image/decoder_call.h"

#include "image/mrsid_image.h"
#include "os/structured_exception.h"

#include <mutex>

namespace {

std::mutex g_faultsMutex;                  // guards the two below
std::vector<DecoderFault> g_faults;        // not yet reported
// Never freed, so that the readers stay reachable (and leak checkers quiet)
// when static storage is torn down at exit.
std::vector<LizardTech::MrSIDImageReader*>* g_abandoned = nullptr;

// Codes of the library's delay-load helper: the library could not be bound.
bool isBindFailure(DWORD code) { return (code & 0x0FFF0000u) == (FACILITY_VISUALCPP << 16); }

}  // namespace

bool decoderFaulted(const MrSIDImage& image) noexcept { return image.decoderFaultCode() != 0; }

bool settleDecoderCall(MrSIDImage& image, DWORD code) {
  if (code == 0) return true;
  if (isBindFailure(code)) RaiseException(code, 0, 0, nullptr);
  image.m_decoderFault.store(static_cast<std::uint32_t>(code));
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
  if (reader == nullptr) return;
  std::lock_guard lock(g_faultsMutex);
  try {
    if (g_abandoned == nullptr) g_abandoned = new std::vector<LizardTech::MrSIDImageReader*>;
    g_abandoned->push_back(reader);
  } catch (...) {
    // Unrecorded, but unreleased all the same.
  }
}
