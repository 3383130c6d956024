// The function the host calls by name: the application entry point. (The API
// version check, acrxGetApiVersion, comes from the SDK's entry-point support,
// linked into the plug-in.)
#include "plugin/plugin_lifecycle.h"

#include "adesk.h"
#include "rxdefs.h"
#include "rxdlinkr.h"

#ifdef _WIN32
#define VELTRANE_EXPORT extern "C" __declspec(dllexport)
#else
#define VELTRANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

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

