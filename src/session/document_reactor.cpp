#include "session/document_reactor.h"

#include "image/structured_guard.h"
#include "plugin/host_scope.h"
#include "session/refresh_timer.h"
#include "session/restore_sessions.h"
#include "session/session_registry.h"

#include "AcApDocLockmode.h"
#include "acutads.h"

MrSIDDocReactor::~MrSIDDocReactor() = default;

void MrSIDDocReactor::documentToBeDestroyed(AcApDocument* document) {
  AcDbDatabase* database = document != nullptr ? document->database() : nullptr;
  try {
    SessionRegistry::instance().dropDatabase(database);
  } catch (...) {
  }
  forgetRepairedDefinitions(database);
}

void MrSIDDocReactor::documentBecameCurrent(AcApDocument* document) {
  AcApDocument* target = restoreTarget(document);
  if (target == nullptr) return;
  // Taken outside the guard: a fault leaves the guarded frames without
  // unwinding them, and the lock must go all the same.
  {
    DocumentLock lock(target, AcAp::kWrite);
    const DWORD code = guardedCall([target] { restoreLockedDocument(target); });
    if (code != 0)
      acutPrintf(L"\n[MrSID] docBecameCurrent SEH exception=0x%08lx - contained, plugin will not retry",
                 static_cast<unsigned long>(code));
  }
  // Another drawing is on screen: its images get detail, the others' go.
  // A file the decoder faulted on while the restore opened it is named now.
  try {
    SessionRegistry::instance().reportDecoderFaults();
    requestViewRefresh();
  } catch (...) {
  }
}
