/*
 * Loads, tracks and unloads applications, and switches a fixed table of built-in modules on and
 * off. AcRxDynamicLinker looks a file name up in the module table first; a name found there runs a
 * register or unregister function, and other names go on to the application list. Each loaded
 * application has one record in that shared list, and messages reach it through its entry point.
 * The record's address doubles as the id that the lock and MDI calls look up. Unloading keeps a
 * set order: message, command groups, record, library.
 */
#include "rxdlinkr.h"

#include "acutads.h"
#include "acdocman.h"
#include "arx/host_applications.h"
#include "application_module.h"
#include "arx/host_test_hooks.h"
#include "host_services.h"
#include "wide_text.h"

#include <algorithm>
#include <map>
#include <memory>

namespace arx_host {

namespace {

// One loaded application; its address is the application id it is given.
struct Application {
  std::wstring path;                     // as given to the loader
  void* library = nullptr;               // the loaded module
  AcRxEntryPointFunction entry = nullptr;  // acrxEntryPoint
  // Starts true, so an application has to be unlocked before unloadApplication will let it go;
  // unloadAllApplications does not consult it.
  bool locked = true;                    // unloading refused until unlocked
  bool mdiAware = false;                 // declared fit for several drawings
  std::vector<std::wstring> groups;      // command groups it created at load
};

// The list holds pointers rather than records, so an address handed out as an id stays the same
// while the vector grows or shrinks. Entries stay in load order, which both unload functions use
// to find the newest one.
std::vector<std::unique_ptr<Application>>& applications() {
  static std::vector<std::unique_ptr<Application>> list;
  return list;
}

// Compares addresses without following appId, so null or an id that is not in the list simply
// gives null.
Application* findApplication(const void* appId) {
  for (auto& application : applications())
    if (application.get() == appId) return application.get();
  return nullptr;
}

// For C:\apps\tool.arx the last separator is at index 7, so the result is the text from index 8,
// tool.arx. A path without a separator comes back whole.
std::wstring baseName(const std::wstring& path) {
  std::size_t cut = path.find_last_of(L"/\\");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Modules the host knows, by upper-case file name: whether each can be loaded and is.
struct Module {
  void (*load)();    // registers the module's classes
  void (*unload)();  // takes them out again
  bool available = true;  // test hook: the module can be loaded
  bool loaded = false;    // the module is loaded
};

// Keys must be upper case, because lookups convert the requested name to upper case before
// searching.
std::map<std::wstring, Module>& modules() {
  static std::map<std::wstring, Module> known = {
      {L"ACISMOBJ26.DBX", Module{registerRasterClasses, unregisterRasterClasses}},
  };
  return known;
}

// The record's address goes along as the packet, which is how the application learns its id. An
// exception is reported and turned into kRetError, so callers handle it like a refusal and it does
// not unwind through the host.
AcRx::AppRetCode send(Application* application, AcRx::AppMsgCode message) {
  try {
    return application->entry(message, application);
  } catch (...) {
    reportMisuse(L"an exception left acrxEntryPoint of " + application->path);
    return AcRx::kRetError;
  }
}

void dropApplication(Application* application) {
  // Copied out first, because erasing the list entry destroys the record that holds the handle.
  void* library = application->library;
  auto& list = applications();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == application; }),
             list.end());
  closeApplicationModule(library);
}

}  // namespace

bool loadApplication(const std::wstring& path, std::wstring& message) {
  // Only the last path component has to match, so a/tool.arx blocks b/tool.arx. That keeps a later
  // lookup by bare name unambiguous.
  for (const auto& application : applications())
    if (application->path == path || baseName(application->path) == baseName(path)) {
      message = L"Application " + baseName(path) + L" is already loaded.";
      return false;
    }
  std::wstring error;
  void* library = openApplicationModule(path, error);
  if (library == nullptr) {
    message = L"Unable to load " + path + L": " + error;
    return false;
  }
  auto entry = reinterpret_cast<AcRxEntryPointFunction>(applicationSymbol(library, "acrxEntryPoint"));
  auto version = reinterpret_cast<AcRxGetApiVersionFunction>(applicationSymbol(library, "acrxGetApiVersion"));
  // No record holds the library yet, so each refusal up to that point has to close it here.
  if (entry == nullptr || version == nullptr) {
    closeApplicationModule(library);
    message = baseName(path) + L" is not an application: acrxEntryPoint or acrxGetApiVersion is missing.";
    return false;
  }
  // The release is the part above the low 16 bits: 0x00190001 >> 16 gives 0x19, which is 25.
  // Differences in the low half do not matter.
  Adesk::UInt32 release = version() >> 16;
  if (release != kArxHostApiRelease) {
    closeApplicationModule(library);
    message = baseName(path) + L" was built for release " + std::to_wstring(release) + L", the host is release " +
              std::to_wstring(kArxHostApiRelease) + L".";
    return false;
  }
  auto made = std::make_unique<Application>();
  Application* application = made.get();
  application->path = path;
  application->library = library;
  application->entry = entry;
  // The record must be listed before kInitAppMsg goes out, since calls such as unlockApplication
  // made during that message look the id up in this list.
  applications().push_back(std::move(made));

  // Groups are credited to the application by comparing names before and after initialization:
  // with A before and A, B after, it is given B. Groups created later are not recorded.
  std::vector<std::wstring> groupsBefore = services().commands.groupNames();
  if (send(application, AcRx::kInitAppMsg) != AcRx::kRetOK) {
    dropApplication(application);
    message = baseName(path) + L" refused to load.";
    return false;
  }
  for (const std::wstring& group : services().commands.groupNames())
    if (std::find(groupsBefore.begin(), groupsBefore.end(), group) == groupsBefore.end())
      application->groups.push_back(group);
  // Catches the newcomer up on drawings that are already open: with three documents it gets
  // kLoadDwgMsg three times. The replies are not used.
  for (int i = 0, n = services().documents.documentCount(); i < n; ++i) send(application, AcRx::kLoadDwgMsg);
  message = baseName(path) + L" loaded.";
  return true;
}

bool unloadApplication(const std::wstring& name, std::wstring& message) {
  auto& list = applications();
  Application* application = nullptr;
  // An empty name means the application loaded last. The loop below then matches nothing and
  // leaves that choice alone.
  if (name.empty() && !list.empty()) application = list.back().get();
  for (auto& candidate : list)
    if (!name.empty() && (candidate->path == name || baseName(candidate->path) == baseName(name)))
      application = candidate.get();
  if (application == nullptr) {
    message = name.empty() ? L"No application is loaded." : L"Application " + name + L" is not loaded.";
    return false;
  }
  // Taken now because the final message is built after the record is gone.
  std::wstring shown = baseName(application->path);
  if (application->locked) {
    message = shown + L" is locked and cannot be unloaded.";
    return false;
  }
  if (send(application, AcRx::kUnloadAppMsg) != AcRx::kRetOK) {
    message = shown + L" refused to unload.";
    return false;
  }
  // The application is expected to have removed its groups while handling kUnloadAppMsg. A removal
  // that succeeds here therefore means one was left behind, and it has to go before the library
  // holding its command functions is closed.
  for (const std::wstring& group : application->groups)
    if (services().commands.removeGroup(group.c_str()) == Acad::eOk)
      reportMisuse(shown + L" left its command group " + group + L" registered");
  dropApplication(application);
  message = shown + L" unloaded.";
  return true;
}

// Forced shutdown, newest first: locks are not checked and a refusal does not stop it. The list is
// read afresh on each pass because handling the message may change it.
void unloadAllApplications() {
  while (!applications().empty()) {
    Application* application = applications().back().get();
    send(application, AcRx::kUnloadAppMsg);
    for (const std::wstring& group : application->groups) services().commands.removeGroup(group.c_str());
    dropApplication(application);
  }
}

std::vector<std::wstring> loadedApplications() {
  std::vector<std::wstring> paths;
  for (const auto& application : applications()) paths.push_back(application->path);
  return paths;
}

void sendToApplications(AcRx::AppMsgCode message) {
  // Handlers may load or unload applications, which would invalidate iterators into the live list.
  // Each pointer is looked up again before use, so one dropped along the way is skipped, and
  // applications loaded during the pass are not sent this message.
  std::vector<Application*> snapshot;
  for (auto& application : applications()) snapshot.push_back(application.get());
  for (Application* application : snapshot)
    if (findApplication(application) != nullptr) send(application, message);
}

// Reports the first such application in load order; name is left untouched when the result is
// false.
bool anyApplicationNotMdiAware(std::wstring& name) {
  for (const auto& application : applications())
    if (!application->mdiAware) {
      name = baseName(application->path);
      return true;
    }
  return false;
}

}  // namespace arx_host

using arx_host::findApplication;

ACRX_NO_CONS_DEFINE_MEMBERS(AcRxDynamicLinker, AcRxObject)

bool AcRxDynamicLinker::unlockApplication(void* appId) const {
  // The lock and MDI setters return whether the id was found, not whether the flag changed, so
  // repeating a call still returns true.
  auto* application = findApplication(appId);
  if (application != nullptr) application->locked = false;
  return application != nullptr;
}

bool AcRxDynamicLinker::lockApplication(void* appId) const {
  auto* application = findApplication(appId);
  if (application != nullptr) application->locked = true;
  return application != nullptr;
}

bool AcRxDynamicLinker::isApplicationLocked(void* appId) const {
  auto* application = findApplication(appId);
  return application != nullptr && application->locked;
}

bool AcRxDynamicLinker::registerAppMDIAware(void* appId) const {
  auto* application = findApplication(appId);
  if (application != nullptr) application->mdiAware = true;
  return application != nullptr;
}

bool AcRxDynamicLinker::registerAppNotMDIAware(void* appId) const {
  auto* application = findApplication(appId);
  if (application != nullptr) application->mdiAware = false;
  return application != nullptr;
}

// A built-in module that is already loaded counts as success and prints nothing, whereas an
// application that is already loaded gives false with a message.
bool AcRxDynamicLinker::loadModule(const ACHAR* fileName, bool printIt, bool) {
  if (fileName == nullptr || *fileName == L'\0') return false;
  std::wstring key = arx_host::upper(arx_host::baseName(fileName));
  auto found = arx_host::modules().find(key);
  if (found != arx_host::modules().end()) {
    arx_host::Module& module = found->second;
    if (!module.available) return false;
    if (!module.loaded) {
      module.load();
      module.loaded = true;
      if (printIt) acutPrintf(L"\n%s loaded.", fileName);
    }
    return true;
  }
  std::wstring message;
  bool loaded = arx_host::loadApplication(fileName, message);
  if (printIt) acutPrintf(L"\n%s", message.c_str());
  return loaded;
}

// A built-in module must be loaded for this to succeed, so a second unload in a row returns false.
// Applications also have to be unlocked and agree to go.
bool AcRxDynamicLinker::unloadModule(const ACHAR* fileName, bool) {
  if (fileName == nullptr) return false;
  auto found = arx_host::modules().find(arx_host::upper(arx_host::baseName(fileName)));
  if (found != arx_host::modules().end()) {
    if (!found->second.loaded) return false;
    found->second.unload();
    found->second.loaded = false;
    return true;
  }
  std::wstring message;
  return arx_host::unloadApplication(fileName, message);
}

bool AcRxDynamicLinker::isModuleLoaded(const ACHAR* fileName) const {
  if (fileName == nullptr) return false;
  std::wstring name = fileName;
  auto found = arx_host::modules().find(arx_host::upper(arx_host::baseName(name)));
  // For a built-in module the flag is the whole answer; the application list is not searched.
  if (found != arx_host::modules().end()) return found->second.loaded;
  for (const auto& application : arx_host::applications())
    if (application->path == name || arx_host::baseName(application->path) == arx_host::baseName(name)) return true;
  return false;
}

namespace arx_test {

void setModuleAvailable(const std::wstring& name, bool available) {
  // The name is not cut down to its last component here, so it has to be given without a folder.
  // Unknown names are ignored.
  auto found = arx_host::modules().find(arx_host::upper(name));
  if (found != arx_host::modules().end()) found->second.available = available;
}

void unloadAllModules() {
  for (auto& [name, module] : arx_host::modules())
    if (module.loaded) {
      module.unload();
      module.loaded = false;
    }
}

}  // namespace arx_test
