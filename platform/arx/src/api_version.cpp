// The SDK's entry-point support: every application exports the release of the
// SDK it was built with, from this object linked into it, so that the host
// refuses an application built for another release.
#include "adesk.h"
#include "rxdlinkr.h"

#ifdef _WIN32
extern "C" __declspec(dllexport) Adesk::UInt32 acrxGetApiVersion() {
#else
extern "C" __attribute__((visibility("default"))) Adesk::UInt32 acrxGetApiVersion() {
#endif
  return kArxHostApiRelease << 16;
}
