// The restore when a drawing becomes current: .sid image definitions the host
// has not loaded are loaded, every model-space raster image of a .sid
// definition gets a deep-zoom session, and images whose definition link is
// missing get a new one.
//
// Thread safety: main thread only (document notifications).
#pragma once

class AcApDocument;
class AcDbDatabase;

// Restores `document` (the active document when null) under a write lock of
// it, released on every path out. Reports through command-line messages only.
void restoreDocumentSessions(AcApDocument* document);

// The same, for a document already resolved and locked by the caller (the
// document reactor takes the lock outside its fault guard).
void restoreLockedDocument(AcApDocument* document);

// The document the restore works on: `document`, or the active one when null.
AcApDocument* restoreTarget(AcApDocument* document);

// Forgets the repaired definitions of a drawing about to close, whose ids a
// later drawing may reuse.
void forgetRepairedDefinitions(const AcDbDatabase* database);
// Forgets every repaired definition (unload).
void clearRepairedDefinitions();
