// The host's documents: creation, activation and closing, with the
// notifications and application messages the program sends. Used by the
// simulated host and tests; never by the plug-in. Thread-safety: main thread only.
#pragma once

#include "dbmain.h"
#include "acdocman.h"

#include <memory>
#include <string>
#include <vector>

namespace arx_host {

// Adds a document for `database` and makes it current: documentCreated,
// documentToBeActivated, documentBecameCurrent, documentActivated, then
// kLoadDwgMsg to every loaded application. An empty title becomes
// "Drawing<n>.dwg".
AcApDocument* createDocument(std::unique_ptr<AcDbDatabase> database, const std::wstring& fileName = L"",
                             const std::wstring& title = L"");
// Makes another open document current, with the notifications above (no
// application message).
void activateDocument(AcApDocument* document);
// documentToBeDestroyed, kUnloadDwgMsg, then the document and its database
// go; another open document becomes current.
void closeDocument(AcApDocument* document);
void closeAllDocuments();
std::vector<AcApDocument*> documents();
void setDocumentFileName(AcApDocument* document, const std::wstring& fileName);

// While enforced, an object of a document's database opens for write (and a
// database object is added) only under a write lock of that document, as in
// the real program; a refusal is eLockViolation. Off by default; the
// simulated host turns it on.
void setLockRulesEnforced(bool enforced);
bool lockRulesEnforced();

}  // namespace arx_host
