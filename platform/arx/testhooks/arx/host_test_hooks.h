// Test hooks of the host SDK stand-in: failure injection and records of
// calls. Never included by the plug-in. Thread-safety: main thread only.
#pragma once

#include "dbid.h"
#include "acdocman.h"

#include <string>
#include <vector>

namespace arx_test {

// The next `count` lockDocument calls are refused with eLockViolation;
// -1 refuses every call until set back to 0.
void refuseDocumentLocks(int count);
// Locks a document holds now.
int documentLockDepth(const AcApDocument* document);

// Reads of the named system variable fail (RTERROR) while set.
void failSysVarReads(const std::wstring& name, bool fail);
void clearSysVarFailures();

// acDocManagerPtr() / acplPlotReactorMgrPtr() answer null while hidden.
void hideDocManager(bool hidden);
void hidePlotReactorMgr(bool hidden);

// Whether a named module (e.g. "AcISMobj26.dbx") can be loaded; all known
// modules can by default. Unloading them all takes their classes out of the
// class dictionary again.
void setModuleAvailable(const std::wstring& name, bool available);
void unloadAllModules();

// Misuse of the SDK by a caller (a setter on an object not open for write,
// deleting a database-resident object, ...): each is printed on standard
// error and recorded.
std::vector<std::wstring> misuses();
void clearMisuses();

// The next `count` calls of a host operation raise an access violation
// (0xC0000005) as a structured exception, as a fault inside the host would
// reach a caller's guard; -1 faults every call until set back to 0. Operations
// with a fault point: "AcDbRasterImage::getOrientation".
void faultInCalls(const std::wstring& operation, int count);

// Every AcDbRasterImage::setShowImage call that changed an image.
struct ShowImageCall {
  AcDbObjectId image;  // the image entity
  bool show;           // the value set
};
std::vector<ShowImageCall> showImageCalls();
void clearShowImageCalls();

// Redraw marks of an image made by its definition reactor.
unsigned definitionRevision(AcDbObjectId image);

}  // namespace arx_test
