// Documents and the document manager.
//
// A document holds one drawing database. Documents are created and destroyed
// by the host (NEW, OPEN, CLOSE); the current document is the one the user
// works in, and its database is the working database. Locks stack: each
// successful lockDocument is undone by one unlockDocument. Document-manager
// reactors are notified in the order added. Thread-safety: main thread only;
// lockDocument from another thread is refused.
#pragma once

#include "rxobject.h"
#include "AcApDocLockmode.h"

#include <memory>
#include <vector>

class AcDbDatabase;

namespace arx_host {
struct DocumentState;
}

class AcApDocument : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcApDocument);
  ~AcApDocument() override;
  AcDbDatabase* database() const;
  // The drawing's file path; empty for a drawing never saved or opened.
  const ACHAR* fileName() const;
  // The drawing's name as shown to the user ("Drawing1.dwg").
  const ACHAR* docTitle() const;
  // The strongest lock held; kNotLocked when none.
  AcAp::DocLockMode lockMode(bool bIncludeMyLocks = false) const;
  AcAp::DocLockMode myLockMode() const;
  bool isQuiescent() const;

 private:
  friend struct arx_host::DocumentState;
  AcApDocument();
  std::unique_ptr<arx_host::DocumentState> m_state;  // the host's record of the document
};

class AcApDocManagerReactor : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcApDocManagerReactor);
  virtual void documentCreated(AcApDocument* document);
  virtual void documentToBeDestroyed(AcApDocument* document);
  virtual void documentBecameCurrent(AcApDocument* document);
  virtual void documentToBeActivated(AcApDocument* document);
  virtual void documentActivated(AcApDocument* document);
  virtual void documentToBeDeactivated(AcApDocument* document);
};

class AcApDocManager : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcApDocManager);
  AcApDocument* curDocument() const;
  AcApDocument* mdiActiveDocument() const;
  // The document of a database, or null.
  AcApDocument* document(const AcDbDatabase* database) const;
  int documentCount() const;
  // eOk when locked; eInvalidInput for a null or unknown document;
  // eLockViolation when refused (an exclusive lock that conflicts, a call
  // off the main thread, or a refusal injected by a test).
  Acad::ErrorStatus lockDocument(AcApDocument* document, AcAp::DocLockMode mode = AcAp::kWrite,
                                 const ACHAR* globalCommandName = nullptr,
                                 const ACHAR* localCommandName = nullptr, bool prompt = true);
  // Releases the most recent lock; eNotApplicable when none is held.
  Acad::ErrorStatus unlockDocument(AcApDocument* document);
  void addReactor(AcApDocManagerReactor* reactor);
  void removeReactor(AcApDocManagerReactor* reactor);

 private:
  friend struct AcApDocManagerAccess;
  std::vector<std::unique_ptr<AcApDocument>> m_documents;  // open documents, oldest first
  AcApDocument* m_current = nullptr;                       // the current document, or null
  std::vector<AcApDocManagerReactor*> m_reactors;          // in the order added; not owned
};

// The document manager; null only while a test hides it.
AcApDocManager* acDocManagerPtr();
