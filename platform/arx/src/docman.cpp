/*
 * Keeps the open documents, the current one and the locks held on each, and tells reactors when
 * documents come, go or change places. The host creates, activates and closes documents through
 * the functions in arx_host, which reach the manager's lists through AcApDocManagerAccess.
 * Whatever makes a document current passes through makeCurrent, which fixes the order of the
 * notices. Locks form a stack per document, and a write lock taken outside a command also opens an
 * undo group that the matching unlock closes.
 */
#include "acdocman.h"

#include "dbmain.h"
#include "arx/host_applications.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"
#include "host_services.h"
#include "undo_log.h"

#include <algorithm>

namespace arx_host {

// The two lock lists grow and shrink together, so the same index in both speaks of the same lock.
struct DocumentState {
  static std::unique_ptr<AcApDocument> make() { return std::unique_ptr<AcApDocument>(new AcApDocument()); }
  static DocumentState& of(const AcApDocument* document) { return *document->m_state; }

  std::unique_ptr<AcDbDatabase> database;   // the drawing; owned
  std::wstring fileName;                    // path of the drawing file, or empty
  std::wstring title;                       // name shown to the user
  std::vector<AcAp::DocLockMode> locks;     // locks held, oldest first
  std::vector<bool> lockUndoGroups;         // per lock: it opened an undo group (a write lock outside a command)
};

}  // namespace arx_host

using arx_host::DocumentState;

// Internal access to the document manager's lists.
struct AcApDocManagerAccess {
  static AcApDocManager& manager() { return arx_host::services().documents; }
  static std::vector<std::unique_ptr<AcApDocument>>& documents() { return manager().m_documents; }
  static AcApDocument*& current() { return manager().m_current; }
  // Walks a copy of the list, so a reactor may add or remove reactors from inside its callback.
  // The search in the live list skips those removed meanwhile, which may already be destroyed;
  // those added wait for the next notice.
  template <class Call>
  static void notify(Call call) {
    auto& reactors = manager().m_reactors;
    std::vector<AcApDocManagerReactor*> snapshot = reactors;
    for (AcApDocManagerReactor* reactor : snapshot)
      if (std::find(reactors.begin(), reactors.end(), reactor) != reactors.end()) call(reactor);
  }
  // Compares addresses without touching the document, so it can be asked about a pointer whose
  // document is already closed.
  static bool isOpen(const AcApDocument* document) {
    auto& list = documents();
    return document != nullptr &&
           std::any_of(list.begin(), list.end(), [&](const auto& d) { return d.get() == document; });
  }
};

// ---- documents ----

ACRX_NO_CONS_DEFINE_MEMBERS(AcApDocument, AcRxObject)

AcApDocument::AcApDocument() : m_state(std::make_unique<DocumentState>()) {}
AcApDocument::~AcApDocument() = default;

AcDbDatabase* AcApDocument::database() const { return m_state->database.get(); }
const ACHAR* AcApDocument::fileName() const { return m_state->fileName.c_str(); }
const ACHAR* AcApDocument::docTitle() const { return m_state->title.c_str(); }

// The flag is ignored; both settings give the same answer.
AcAp::DocLockMode AcApDocument::lockMode(bool) const { return myLockMode(); }

// Reports the strongest lock held, not the latest. Among equals the oldest wins, as only a greater
// strength replaces it: kRead, kAutoWrite, kWrite gives kAutoWrite.
AcAp::DocLockMode AcApDocument::myLockMode() const {
  auto strength = [](AcAp::DocLockMode mode) {
    switch (mode) {
      case AcAp::kXWrite: return 4;
      case AcAp::kWrite:
      case AcAp::kProtectedAutoWrite:
      case AcAp::kAutoWrite: return 3;
      case AcAp::kRead: return 2;
      default: return 1;
    }
  };
  AcAp::DocLockMode strongest = AcAp::kNotLocked;
  for (AcAp::DocLockMode mode : m_state->locks)
    if (strength(mode) > strength(strongest)) strongest = mode;
  return strongest;
}

// The command stack belongs to the host, not to one document, so a running command makes every
// document busy.
bool AcApDocument::isQuiescent() const {
  return m_state->locks.empty() && arx_host::services().commandStack.empty();
}

ACRX_NO_CONS_DEFINE_MEMBERS(AcApDocManagerReactor, AcRxObject)
void AcApDocManagerReactor::documentCreated(AcApDocument*) {}
void AcApDocManagerReactor::documentToBeDestroyed(AcApDocument*) {}
void AcApDocManagerReactor::documentBecameCurrent(AcApDocument*) {}
void AcApDocManagerReactor::documentToBeActivated(AcApDocument*) {}
void AcApDocManagerReactor::documentActivated(AcApDocument*) {}
void AcApDocManagerReactor::documentToBeDeactivated(AcApDocument*) {}

// ---- the manager ----

ACRX_NO_CONS_DEFINE_MEMBERS(AcApDocManager, AcRxObject)

AcApDocument* AcApDocManager::curDocument() const { return m_current; }
AcApDocument* AcApDocManager::mdiActiveDocument() const { return m_current; }

// Null is turned away first, so it cannot match a document that has no database.
AcApDocument* AcApDocManager::document(const AcDbDatabase* database) const {
  if (database == nullptr) return nullptr;
  for (const auto& document : m_documents)
    if (document->database() == database) return document.get();
  return nullptr;
}

int AcApDocManager::documentCount() const { return static_cast<int>(m_documents.size()); }

// The checks run from the caller's mistakes to the state of the locks: bad document or mode gives
// eInvalidInput, wrong thread, a set refusal or a conflict gives eLockViolation. Nothing is
// recorded until all have passed.
Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* document, AcAp::DocLockMode mode, const ACHAR*,
                                               const ACHAR*, bool) {
  if (!AcApDocManagerAccess::isOpen(document)) return Acad::eInvalidInput;
  if (mode != AcAp::kRead && mode != AcAp::kWrite && mode != AcAp::kXWrite && mode != AcAp::kAutoWrite &&
      mode != AcAp::kProtectedAutoWrite)
    return Acad::eInvalidInput;
  auto& host = arx_host::services();
  if (std::this_thread::get_id() != host.mainThread) {
    arx_host::reportMisuse(L"lockDocument off the main thread");
    return Acad::eLockViolation;
  }
  // A positive count refuses that many calls and then stops: with 2, the next two calls fail and
  // the third goes on. A negative value is not counted down and refuses until it is changed.
  if (host.lockRefusals != 0) {
    if (host.lockRefusals > 0) --host.lockRefusals;
    return Acad::eLockViolation;
  }
  auto& locks = DocumentState::of(document).locks;
  // An exclusive lock needs a document with no locks at all, not even a read lock.
  if (mode == AcAp::kXWrite && !locks.empty()) return Acad::eLockViolation;
  locks.push_back(mode);
  // A write lock taken outside any command (a timer, a reactor) is a change
  // of its own for undo.
  bool group = mode != AcAp::kRead && host.commandStack.empty();
  // Pushed for every lock, also when false, so that unlockDocument can pop both lists in step.
  DocumentState::of(document).lockUndoGroups.push_back(group);
  if (group) arx_host::beginUndoGroup(document->database(), L"lock");
  return Acad::eOk;
}

// Releases the newest lock, whatever its mode, so nested locks must be released in reverse order.
Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* document) {
  if (!AcApDocManagerAccess::isOpen(document)) return Acad::eInvalidInput;
  auto& locks = DocumentState::of(document).locks;
  if (locks.empty()) return Acad::eNotApplicable;
  locks.pop_back();
  auto& groups = DocumentState::of(document).lockUndoGroups;
  // The answer recorded at lock time decides, not the command stack now, since a command may have
  // started or ended in between.
  bool group = !groups.empty() && groups.back();
  if (!groups.empty()) groups.pop_back();
  if (group) arx_host::endUndoGroup(document->database());
  return Acad::eOk;
}

// Null and repeated reactors are ignored. Only the pointer is kept, so a reactor must be removed
// before it is destroyed.
void AcApDocManager::addReactor(AcApDocManagerReactor* reactor) {
  if (reactor != nullptr && std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
    m_reactors.push_back(reactor);
}

void AcApDocManager::removeReactor(AcApDocManagerReactor* reactor) {
  m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), reactor), m_reactors.end());
}

// ---- the host's side ----

namespace arx_host {

namespace {

// The document must be open. Making the current document current again skips the deactivation
// notice but sends the other three.
void makeCurrent(AcApDocument* document) {
  AcApDocument*& current = AcApDocManagerAccess::current();
  if (current != nullptr && current != document)
    AcApDocManagerAccess::notify([&](AcApDocManagerReactor* r) { r->documentToBeDeactivated(current); });
  AcApDocManagerAccess::notify([&](AcApDocManagerReactor* r) { r->documentToBeActivated(document); });
  // The switch sits between the notices: in the "to be" callbacks curDocument still gives the old
  // document, in the later ones the new document and its working database are in place.
  current = document;
  acdbHostApplicationServices()->setWorkingDatabase(document->database());
  AcApDocManagerAccess::notify([&](AcApDocManagerReactor* r) { r->documentBecameCurrent(document); });
  AcApDocManagerAccess::notify([&](AcApDocManagerReactor* r) { r->documentActivated(document); });
}

}  // namespace

// Takes over the database. The title is the one given, else the last part of the path, else a
// numbered name: "jobs/site.dwg" gives "site.dwg".
AcApDocument* createDocument(std::unique_ptr<AcDbDatabase> database, const std::wstring& fileName,
                             const std::wstring& title) {
  // Goes up only when a numbered name is handed out, and is never reset, so closing Drawing1.dwg
  // does not free its number.
  static int drawingNumber = 0;
  auto made = DocumentState::make();
  AcApDocument* document = made.get();
  auto& state = DocumentState::of(document);
  state.database = std::move(database);
  state.fileName = fileName;
  if (!title.empty()) {
    state.title = title;
  } else if (!fileName.empty()) {
    std::size_t cut = fileName.find_last_of(L"/\\");
    state.title = cut == std::wstring::npos ? fileName : fileName.substr(cut + 1);
  } else {
    state.title = L"Drawing" + std::to_wstring(++drawingNumber) + L".dwg";
  }
  // Listed before the notice goes out, so reactors can already find the document through the
  // manager. The raw pointer stays good, since the move passes on ownership and not the object.
  AcApDocManagerAccess::documents().push_back(std::move(made));
  AcApDocManagerAccess::notify([&](AcApDocManagerReactor* r) { r->documentCreated(document); });
  makeCurrent(document);
  sendToApplications(AcRx::kLoadDwgMsg);
  return document;
}

void activateDocument(AcApDocument* document) {
  if (AcApDocManagerAccess::isOpen(document)) makeCurrent(document);
}

void closeDocument(AcApDocument* document) {
  if (!AcApDocManagerAccess::isOpen(document)) return;
  // Reactors and applications are told while the document is still listed and whole, so they can
  // still use its database.
  AcApDocManagerAccess::notify([&](AcApDocManagerReactor* r) { r->documentToBeDestroyed(document); });
  sendToApplications(AcRx::kUnloadDwgMsg);
  auto& list = AcApDocManagerAccess::documents();
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.get() == document; });
  // Ownership leaves the list first, and the current pointer and working database are cleared
  // before the document is destroyed, so none of them points to a dead object.
  std::unique_ptr<AcApDocument> closing = std::move(*found);
  list.erase(found);
  AcApDocument*& current = AcApDocManagerAccess::current();
  if (current == document) {
    current = nullptr;
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  closing.reset();
  // The last document in the list takes over, but only if the closed one was current.
  if (current == nullptr && !list.empty()) makeCurrent(list.back().get());
}

// The list is read afresh on each round, because reactors may change it during a close.
void closeAllDocuments() {
  while (!AcApDocManagerAccess::documents().empty())
    closeDocument(AcApDocManagerAccess::documents().back().get());
}

// The pointers are borrowed and go stale as soon as their document is closed.
std::vector<AcApDocument*> documents() {
  std::vector<AcApDocument*> all;
  for (const auto& document : AcApDocManagerAccess::documents()) all.push_back(document.get());
  return all;
}

// The title follows the new path and replaces one given at creation.
void setDocumentFileName(AcApDocument* document, const std::wstring& fileName) {
  if (!AcApDocManagerAccess::isOpen(document)) return;
  auto& state = DocumentState::of(document);
  state.fileName = fileName;
  std::size_t cut = fileName.find_last_of(L"/\\");
  state.title = cut == std::wstring::npos ? fileName : fileName.substr(cut + 1);
}

void setLockRulesEnforced(bool enforced) { services().lockRulesEnforced = enforced; }
bool lockRulesEnforced() { return services().lockRulesEnforced; }

}  // namespace arx_host

namespace arx_test {

int documentLockDepth(const AcApDocument* document) {
  return AcApDocManagerAccess::isOpen(document) ? static_cast<int>(DocumentState::of(document).locks.size()) : 0;
}

}  // namespace arx_test
