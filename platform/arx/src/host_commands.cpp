/*
 * Runs registered commands and tells the editor's reactors about commands, saves and view changes.
 * A CommandScope covers one command: it pushes the name, announces the start, and on finish pops
 * the name, closes the undo group and announces the outcome. Only the outermost scope opens an
 * undo group, so nested commands are undone together with it.
 */
#include "arx/host_commands.h"

#include "accmd.h"
#include "acdocman.h"
#include "aced.h"
#include "arx/host_documents.h"
#include "host_services.h"
#include "undo_log.h"

#include <algorithm>

// Internal access to the editor's reactors.
struct AcEditorAccess {
  template <class Call>
  static void notify(Call call) {
    auto& reactors = arx_host::services().editor.m_reactors;
    // A reactor may add or remove reactors while it is being called. The copy keeps the loop
    // valid, and the search in the live list skips those removed meanwhile.
    std::vector<AcEditorReactor*> snapshot = reactors;
    for (AcEditorReactor* reactor : snapshot)
      if (std::find(reactors.begin(), reactors.end(), reactor) != reactors.end()) call(reactor);
  }
};

namespace arx_host {

CommandScope::CommandScope(std::wstring globalName, bool transparent)
    : m_name(upper(std::move(globalName))), m_transparent(transparent) {
  if (services().commandStack.empty()) {
    m_undoDocument = services().documents.curDocument();
    if (m_undoDocument != nullptr) beginUndoGroup(m_undoDocument->database(), m_name);
  }
  services().commandStack.push_back(m_name);
  // Kept in step with commandStack: both are pushed and erased at the same index.
  services().transparentStack.push_back(m_transparent);
  AcEditorAccess::notify([&](AcEditorReactor* r) { r->commandWillStart(m_name.c_str()); });
}

CommandScope::~CommandScope() {
  // Leaving a scope without calling finish, for instance through an exception, counts as
  // cancelled.
  if (!m_finished) finish(CommandOutcome::Cancelled);
}

void CommandScope::finish(CommandOutcome outcome) {
  // Only the first call takes effect, so the destructor or a second call cannot pop or announce
  // twice.
  if (m_finished) return;
  m_finished = true;
  auto& names = services().commandStack;
  auto& transparent = services().transparentStack;
  // Scopes end innermost first; this one is the last of its name.
  for (std::size_t i = names.size(); i-- > 0;)
    if (names[i] == m_name) {
      names.erase(names.begin() + static_cast<long>(i));
      transparent.erase(transparent.begin() + static_cast<long>(i));
      break;
    }
  // The command may have closed the document it ran in.
  auto open = arx_host::documents();
  if (m_undoDocument != nullptr && std::find(open.begin(), open.end(), m_undoDocument) != open.end())
    endUndoGroup(m_undoDocument->database());
  m_undoDocument = nullptr;
  AcEditorAccess::notify([&](AcEditorReactor* r) {
    switch (outcome) {
      case CommandOutcome::Ended: r->commandEnded(m_name.c_str()); break;
      case CommandOutcome::Cancelled: r->commandCancelled(m_name.c_str()); break;
      case CommandOutcome::Failed: r->commandFailed(m_name.c_str()); break;
    }
  });
}

std::vector<std::wstring> activeCommands() { return services().commandStack; }

RunResult runRegisteredCommand(const std::wstring& name) {
  AcEdCommandStack& stack = services().commands;
  AcEdCommand* command = stack.lookupGlobalCmd(name.c_str());
  if (command == nullptr) command = stack.lookupLocalCmd(name.c_str());
  if (command == nullptr) return RunResult::NotFound;
  // Address and flags are read before the command runs, so nothing depends on the command object
  // if the function removes its own group.
  AcRxFunctionPtr function = command->functionAddr();
  bool transparent = (command->commandFlags() & ACRX_CMD_TRANSPARENT) != 0;
  CommandScope scope(command->globalName(), transparent);
  // A modal command runs with its document locked for write, as the real program does.
  AcApDocument* document = services().documents.curDocument();
  bool locked = false;
  if (!transparent && document != nullptr) {
    if (services().documents.lockDocument(document, AcAp::kWrite) != Acad::eOk) {
      // Said explicitly, because the destructor would report this as cancelled.
      scope.finish(CommandOutcome::Failed);
      return RunResult::Failed;
    }
    locked = true;
  }
  bool failed = false;
  try {
    function();
  } catch (...) {
    failed = true;
    reportMisuse(L"an exception left the command " + scope.name());
  }
  // The command may have closed the document it ran in.
  auto open = arx_host::documents();
  if (locked && std::find(open.begin(), open.end(), document) != open.end())
    services().documents.unlockDocument(document);
  // Comes after unlocking, so reactors hear of the end once this lock is released.
  scope.finish(failed ? CommandOutcome::Failed : CommandOutcome::Ended);
  return failed ? RunResult::Failed : RunResult::Ended;
}

void notifyViewChanged() {
  AcEditorAccess::notify([](AcEditorReactor* r) { r->viewChanged(); });
}

void notifyBeginSave(AcDbDatabase* database, const std::wstring& intendedName) {
  AcEditorAccess::notify([&](AcEditorReactor* r) { r->beginSave(database, intendedName.c_str()); });
}

void notifySaveComplete(AcDbDatabase* database, const std::wstring& actualName) {
  AcEditorAccess::notify([&](AcEditorReactor* r) { r->saveComplete(database, actualName.c_str()); });
}

void notifyAbortSave(AcDbDatabase* database) {
  AcEditorAccess::notify([&](AcEditorReactor* r) { r->abortSave(database); });
}

}  // namespace arx_host
