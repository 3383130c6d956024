// Applications (plug-in libraries) as the host loads them. Used by the
// simulated host and tests; never by the plug-in. Thread-safety: main thread only.
#pragma once

#include "rxdlinkr.h"

#include <string>
#include <vector>

namespace arx_host {

// Loads the library at `path`: it must export acrxEntryPoint and
// acrxGetApiVersion (C linkage), and the version's upper 16 bits must be the
// host's release. Then kInitAppMsg, and kLoadDwgMsg for every open document.
// False with a one-line reason in `message` when it does not load.
bool loadApplication(const std::wstring& path, std::wstring& message);
// kUnloadAppMsg and unloading of the application named by its file name or
// path (the most recently loaded when empty). Refused while the application
// is locked. Command groups it left registered are removed.
bool unloadApplication(const std::wstring& name, std::wstring& message);
void unloadAllApplications();
// Paths of the loaded applications, oldest first.
std::vector<std::wstring> loadedApplications();
// True, with its file name, when a loaded application has not declared
// itself fit for several drawings at once (registerAppMDIAware).
bool anyApplicationNotMdiAware(std::wstring& name);
// Sends a drawing message (kLoadDwgMsg, kUnloadDwgMsg) to every application.
void sendToApplications(AcRx::AppMsgCode message);

}  // namespace arx_host
