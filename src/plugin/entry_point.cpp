// The functions the host calls by name: the application entry point and the
// API version check.
#include "rxdlinkr.h"
#include "plugin/plugin_lifecycle.h"

#define VELTRANE_EXPORT extern "C" __attribute__((visibility("default")))

// The host's release 26, in the upper 16 bits.
constexpr Adesk::UInt32 kApiVersion = 0x1a0000;

VELTRANE_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void* appId) {
  switch (message) {
    case AcRx::kInitAppMsg:
      loadApplication(appId);
      break;
    case AcRx::kLoadDwgMsg:
      deferredSetup();
      break;
    case AcRx::kUnloadAppMsg:
      unloadApplication();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

VELTRANE_EXPORT Adesk::UInt32 acrxGetApiVersion() { return kApiVersion; }
