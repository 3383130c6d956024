/*
 * Runs a script line as a directive, a built-in command or a registered command, and tracks how a
 * built-in command ends. The constructor fills two name tables; runLine splits and echoes the
 * line, looks the name up, runs what it finds and then pumps messages. A BuiltinCommand lives
 * inside a handler: it opens the command scope and takes the write lock if asked, and cancel, fail
 * or ended drops that lock before reporting the outcome.
 */
#include "shell.h"

#include "arguments.h"
#include "acutads.h"
#include "acdocman.h"
#include "arx/host_documents.h"
#include "message_loop.h"

#include <algorithm>
#include <cwctype>
#include <new>

namespace host {

Shell::Shell() {
  addDocumentCommands(m_commands, m_directives);
  addViewCommands(m_commands);
  addImageCommands(m_commands);
  addDrawingCommands(m_commands);
  addVariableCommands(m_commands, m_directives);
  addOutputCommands(m_commands, m_directives);
  addDecoderFaultCommands(m_directives);
}

void Shell::say(const std::wstring& text) { acutPrintf(L"\n%s", text.c_str()); }

AcApDocument* Shell::requireDocument(const std::wstring& command) {
  AcApDocument* document = acDocManagerPtr()->curDocument();
  if (document == nullptr) say(command + L": no drawing is open.");
  return document;
}

AcDbDatabase* Shell::currentDatabase() {
  AcApDocument* document = acDocManagerPtr()->curDocument();
  return document != nullptr ? document->database() : nullptr;
}

void Shell::runLine(const std::wstring& line) {
  Invocation invocation;
  invocation.words = splitWords(line);
  invocation.line = line;
  if (invocation.words.empty()) return;
  std::wstring& name = invocation.words[0];
  // Table keys are upper case and lookups are case-sensitive, so the name is converted in place;
  // the arguments keep their typed case.
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  acutPrintf(L"\nCommand: %s", restAfterWords(line, 0).c_str());
  // A command that runs out of memory ends alone; the script goes on.
  try {
    // A directive wins over a built-in command of the same name, and both win over a registered
    // one.
    if (auto directive = m_directives.find(name); directive != m_directives.end()) {
      directive->second(invocation);
    } else if (auto command = m_commands.find(name); command != m_commands.end()) {
      command->second(invocation);
    } else if (arx_host::runRegisteredCommand(name) == arx_host::RunResult::NotFound) {
      say(L"Unknown command \"" + name + L"\".");
    }
  } catch (const std::bad_alloc&) {
    say(name + L": not enough memory.");
  }
  pumpMessages();
}

// m_locked is set only when the lock was granted, so release never unlocks a document this object
// did not lock.
BuiltinCommand::BuiltinCommand(const std::wstring& name, bool changesDrawing) : m_scope(name) {
  AcApDocument* document = acDocManagerPtr()->curDocument();
  if (changesDrawing && document != nullptr && acDocManagerPtr()->lockDocument(document, AcAp::kWrite) == Acad::eOk)
    m_locked = document;
}

// Also runs after cancel, fail or ended, so the outcome reported first has to be the one
// CommandScope keeps.
BuiltinCommand::~BuiltinCommand() {
  release();
  m_scope.finish(arx_host::CommandOutcome::Cancelled);
}

void BuiltinCommand::release() {
  if (m_locked == nullptr) return;
  auto open = arx_host::documents();
  // The document may have been closed while the command ran, so the pointer is only compared with
  // the open ones before use.
  if (std::find(open.begin(), open.end(), m_locked) != open.end()) acDocManagerPtr()->unlockDocument(m_locked);
  m_locked = nullptr;
}

void BuiltinCommand::cancel(const std::wstring& reason) {
  Shell::say(reason);
  release();
  m_scope.finish(arx_host::CommandOutcome::Cancelled);
}

void BuiltinCommand::fail(const std::wstring& reason) {
  Shell::say(reason);
  release();
  m_scope.finish(arx_host::CommandOutcome::Failed);
}

void BuiltinCommand::ended() {
  release();
  m_scope.finish(arx_host::CommandOutcome::Ended);
}

}  // namespace host
