/*
 * Builds the host's single shared state and answers the SDK's global accessors from it. The first
 * call of services() constructs that state, fills the system registry and registers the core
 * runtime classes. Accessors, lock checks, fault points and the arx_test hooks all work on the
 * same object, so a hook takes effect at the next host call that consults it. The raster classes
 * are registered separately and can be removed again.
 */
#include "host_services.h"

#include "dbdict.h"
#include "dbmain.h"
#include "dbGeoData.h"
#include "arx/host_test_hooks.h"
#include "dblayout.h"
#include "imgent.h"
#include "imgdef.h"
#include "imgvars.h"
#include "dbsymtb.h"
#include "dbents.h"
#include "sorttab.h"
#include "wide_text.h"
#ifdef _WIN32
#include <windows.h>
#else
#include "os/structured_exception.h"
#endif

#include <cstdio>
#include <cwctype>

namespace arx_host {

// The registry is given the addresses of sibling members, so this object must stay where it was
// constructed.
HostServices::HostServices() : mainThread(std::this_thread::get_id()) {
  registry.atPut(L"DynamicLinker", &linker);
  registry.atPut(L"ACAD_REGISTERED_COMMANDS", &commands);
  registry.atPut(L"ClassDictionary", &classes);
  registry.atPut(L"AcEditor", &editor);
}

// registerCoreClasses gets the new object as an argument because calling services() from within
// this initialiser would re-enter the static that is still being set up.
HostServices& services() {
  static HostServices* instance = [] {
    auto* made = new HostServices();
    registerCoreClasses(*made);
    return made;
  }();
  return *instance;
}

void reportMisuse(const std::wstring& what) {
  services().misuses.push_back(what);
  std::fprintf(stderr, "host SDK misuse: %s\n", widetext::toUtf8(what).c_str());
}

AcApDocument* documentOf(const AcDbDatabase* database) {
  if (database == nullptr) return nullptr;
  // acDocManagerPtr() answers null while the manager is hidden, so the flag is lowered for the
  // lookup and then put back as it was.
  bool hidden = services().docManagerHidden;
  services().docManagerHidden = false;
  AcApDocument* document = acDocManagerPtr()->document(database);
  services().docManagerHidden = hidden;
  return document;
}

bool writeAllowed(const AcDbDatabase* database) {
  if (!services().lockRulesEnforced) return true;
  AcApDocument* document = documentOf(database);
  // A database without a document, a null one included, is not bound by the lock rules.
  if (document == nullptr) return true;
  AcAp::DocLockMode mode = document->myLockMode();
  // One of the four write modes is enough; a document locked in some other mode does not allow
  // changes.
  return (mode & (AcAp::kWrite | AcAp::kXWrite | AcAp::kAutoWrite | AcAp::kProtectedAutoWrite)) != 0;
}

std::wstring upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return text;
}

namespace {

void registerClass(HostServices& host, AcRxClass* aClass) { host.classes.atPut(aClass->name(), aClass); }

}  // namespace

void registerCoreClasses(HostServices& host) {
  for (AcRxClass* aClass :
       {AcRxObject::desc(), AcDbObject::desc(), AcDbEntity::desc(), AcDbDictionary::desc(), AcDbSymbolTable::desc(),
        AcDbSymbolTableRecord::desc(), AcDbBlockTable::desc(), AcDbBlockTableRecord::desc(), AcDbLayerTable::desc(),
        AcDbLayerTableRecord::desc(), AcDbPlotSettings::desc(), AcDbLayout::desc(), AcDbViewport::desc(),
        AcDbGeoData::desc(), AcDbLine::desc(), AcDbSolid::desc(), AcDbSortentsTable::desc()})
    registerClass(host, aClass);
}

void registerRasterClasses() {
  for (AcRxClass* aClass : {AcDbRasterImageDef::desc(), AcDbRasterImage::desc(), AcDbRasterImageDefReactor::desc(),
                            AcDbRasterVariables::desc()})
    registerClass(services(), aClass);
}

// Removal goes by literal name, so this list must stay in step with the names of the classes that
// registerRasterClasses adds.
void unregisterRasterClasses() {
  for (const ACHAR* name : {L"AcDbRasterImageDef", L"AcDbRasterImage", L"AcDbRasterImageDefReactor",
                            L"AcDbRasterVariables"})
    services().classes.remove(name);
}

}  // namespace arx_host

AcApDocManager* acDocManagerPtr() {
  auto& host = arx_host::services();
  return host.docManagerHidden ? nullptr : &host.documents;
}

AcPlPlotReactorMgr* acplPlotReactorMgrPtr() {
  auto& host = arx_host::services();
  return host.plotManagerHidden ? nullptr : &host.plotReactors;
}

AcDbHostApplicationServices* acdbHostApplicationServices() { return &arx_host::services().appServices; }

void arx_host::faultPoint(const wchar_t* operation) {
  auto& calls = services().faultingCalls;
  auto found = calls.find(operation);
  if (found == calls.end()) return;
  // With a count of 2, the first call leaves 1 and faults; the second reaches 0, erases the entry
  // and faults. The bookkeeping must come first because the raise does not return here. A negative
  // count is not decremented, so it lasts until it is cleared.
  if (found->second > 0 && --found->second == 0) calls.erase(found);
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

namespace arx_test {

void refuseDocumentLocks(int count) { arx_host::services().lockRefusals = count; }
// Names are stored in upper case, so a failure can be set and cleared in different spellings.
void failSysVarReads(const std::wstring& name, bool fail) {
  if (fail)
    arx_host::services().failingSysVars.insert(arx_host::upper(name));
  else
    arx_host::services().failingSysVars.erase(arx_host::upper(name));
}
void clearSysVarFailures() { arx_host::services().failingSysVars.clear(); }
void hideDocManager(bool hidden) { arx_host::services().docManagerHidden = hidden; }
void hidePlotReactorMgr(bool hidden) { arx_host::services().plotManagerHidden = hidden; }
std::vector<std::wstring> misuses() { return arx_host::services().misuses; }
void clearMisuses() { arx_host::services().misuses.clear(); }
// Zero must remove the entry: stored as a count it would fault without end, since faultPoint
// decrements positive counts only.
void faultInCalls(const std::wstring& operation, int count) {
  if (count == 0)
    arx_host::services().faultingCalls.erase(operation);
  else
    arx_host::services().faultingCalls[operation] = count;
}

}  // namespace arx_test
