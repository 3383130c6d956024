// The host's singletons and its shared internal state.
#pragma once

#include "accmd.h"
#include "dbmain.h"
#include "acdocman.h"
#include "rxdlinkr.h"
#include "aced.h"
#include "acplplotreactor.h"
#include "rxdict.h"

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace arx_host {

// Everything the host has once. Made on first use and never destroyed, so
// that nothing of it runs during the process's static destruction.
struct HostServices {
  HostServices();
  AcRxDictionary registry;                 // acrxSysRegistry()
  AcRxDictionary classes;                  // "ClassDictionary"
  AcRxDynamicLinker linker;                // "DynamicLinker"
  AcEdCommandStack commands;               // "ACAD_REGISTERED_COMMANDS"
  AcEditor editor;                         // "AcEditor"
  AcApDocManager documents;                // acDocManagerPtr()
  AcPlPlotReactorMgr plotReactors;         // acplPlotReactorMgrPtr()
  AcDbHostApplicationServices appServices; // acdbHostApplicationServices()
  std::thread::id mainThread;              // the thread that made the host
  bool docManagerHidden = false;           // test hook: acDocManagerPtr() answers null
  bool plotManagerHidden = false;          // test hook: acplPlotReactorMgrPtr() answers null
  bool lockRulesEnforced = false;          // write opens need a document write lock
  int lockRefusals = 0;                    // test hook: lock calls still to refuse; -1 = all
  std::set<std::wstring> failingSysVars;   // test hook: variables whose reads fail
  std::map<std::wstring, int> faultingCalls;  // test hook: operations that fault, and how many more times (-1 always)
  std::vector<std::wstring> misuses;       // misuse of the SDK seen so far
  std::vector<std::wstring> commandStack;  // running commands, outermost first
  std::vector<bool> transparentStack;      // whether each of them is transparent
};

HostServices& services();

// Records (and prints on standard error) a caller's misuse of the SDK.
void reportMisuse(const std::wstring& what);

// The document of a database, whether or not the manager is hidden.
AcApDocument* documentOf(const AcDbDatabase* database);
// Whether objects of `database` may be changed now under the lock rules.
bool writeAllowed(const AcDbDatabase* database);

// A fault point of a host operation: raises an access violation (as a
// structured exception) while a test asked this operation to fault.
void faultPoint(const wchar_t* operation);

// Upper-case copy, for names that compare without regard to case.
std::wstring upper(std::wstring text);

// Registers the runtime classes of the core database in the class dictionary.
void registerCoreClasses(HostServices& host);
// Registers the raster image classes (the raster image module).
void registerRasterClasses();
void unregisterRasterClasses();

}  // namespace arx_host
