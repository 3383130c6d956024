// The dynamic linker: applications (plug-ins) and modules of the host.
//
// An application is a library exporting acrxEntryPoint and acrxGetApiVersion
// with C linkage; the host passes it an application id (opaque) with every
// message. Applications are locked when loaded: the host refuses to unload
// one until it has called unlockApplication. A module such as the raster
// image module registers its classes in the class dictionary when loaded.
// Thread-safety: main thread only.
#pragma once

#include "rxobject.h"
#include "rxdefs.h"

// The API release the host implements, in the upper 16 bits of the version
// that acrxGetApiVersion answers.
constexpr Adesk::UInt32 kArxHostApiRelease = 26;

// What an application exports.
using AcRxEntryPointFunction = AcRx::AppRetCode (*)(AcRx::AppMsgCode message, void* appId);
using AcRxGetApiVersionFunction = Adesk::UInt32 (*)();

class AcRxDynamicLinker : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcRxDynamicLinker);
  // Lets the host unload the application; false for an unknown id.
  bool unlockApplication(void* appId) const;
  bool lockApplication(void* appId) const;
  bool isApplicationLocked(void* appId) const;
  // Declares that the application works with several drawings open.
  bool registerAppMDIAware(void* appId) const;
  bool registerAppNotMDIAware(void* appId) const;
  // Loads a module by name ("AcISMobj26.dbx") or an application by path;
  // true when it is loaded (also when it already was). `printIt` reports
  // the load on the command line.
  bool loadModule(const ACHAR* fileName, bool printIt, bool asCommand = false);
  bool unloadModule(const ACHAR* fileName, bool asCommand = false);
  bool isModuleLoaded(const ACHAR* fileName) const;
};
