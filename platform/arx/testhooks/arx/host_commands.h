// Commands as the host runs them: CMDACTIVE and CMDNAMES, the editor's
// command notifications, and the commands applications registered. Used by
// the simulated host and tests; never by the plug-in. Thread-safety: main thread only.
#pragma once

#include <string>
#include <vector>

class AcApDocument;
class AcDbDatabase;

namespace arx_host {

enum class CommandOutcome { Ended, Cancelled, Failed };

// A running command. Construction notifies commandWillStart and shows the
// command in CMDACTIVE and CMDNAMES (nested commands are joined by an
// apostrophe, outermost first); finish() takes it out again and notifies
// commandEnded, commandCancelled or commandFailed. A scope left without
// finish() counts as cancelled. The outermost command holds the current
// drawing's undo group open while it runs.
class CommandScope {
 public:
  explicit CommandScope(std::wstring globalName, bool transparent = false);
  ~CommandScope();
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;
  void finish(CommandOutcome outcome);
  const std::wstring& name() const { return m_name; }

 private:
  std::wstring m_name;    // the global name, upper case
  bool m_transparent;     // runs inside another command
  bool m_finished = false;  // finish() ran
  AcApDocument* m_undoDocument = nullptr;  // the document whose undo group it opened, or null
};

// The names of the running commands, outermost first.
std::vector<std::wstring> activeCommands();

enum class RunResult { NotFound, Ended, Failed };
// Runs a command of the command stack by global or local name: the command
// scope, a write lock of the current document for a modal command, then its
// function. An exception leaving the function fails the command.
RunResult runRegisteredCommand(const std::wstring& name);

// Notifies every editor reactor's viewChanged.
void notifyViewChanged();

// The editor's save notifications, as the program sends them around
// writing a drawing: beginSave, then saveComplete or abortSave.
void notifyBeginSave(AcDbDatabase* database, const std::wstring& intendedName);
void notifySaveComplete(AcDbDatabase* database, const std::wstring& actualName);
void notifyAbortSave(AcDbDatabase* database);

}  // namespace arx_host
