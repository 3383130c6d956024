// The host's command interpreter: one script line at a time.
//
// Each line is echoed as "Command: <line>", then run. A built-in command
// runs inside a command scope (commandWillStart, then commandEnded,
// commandCancelled on bad input or commandFailed when it cannot be done)
// and, when it changes the drawing, under a write lock of the current
// document. Host directives (WAIT, DIALOG, GETVAR) fire no command
// notifications. After each line the message loop runs the timers that are
// due. Thread-safety: main thread only.
#pragma once

#include "arx/host_commands.h"

#include <map>
#include <string>
#include <vector>

class AcApDocument;
class AcDbDatabase;

namespace host {

// What a built-in command reads: its words (the first is the command) and the raw line.
struct Invocation {
  std::vector<std::wstring> words;  // upper-cased command name first, arguments as typed
  std::wstring line;                // the line as typed, comment included
};

class Shell {
 public:
  Shell();
  // Runs one script line; false once the script should stop (never, for now).
  void runLine(const std::wstring& line);

  // Helpers for the commands.
  // The current document, or null after printing "No drawing is open."
  static AcApDocument* requireDocument(const std::wstring& command);
  static AcDbDatabase* currentDatabase();
  // Prints one line on the command line.
  static void say(const std::wstring& text);

 private:
  using Handler = void (*)(const Invocation& invocation);
  std::map<std::wstring, Handler> m_commands;    // built-in commands by name
  std::map<std::wstring, Handler> m_directives;  // host directives by name
};

// A built-in command while it runs: its scope, and a write lock of the
// current document when it changes the drawing. Ends as cancelled unless
// ended() or failed() is called.
class BuiltinCommand {
 public:
  BuiltinCommand(const std::wstring& name, bool changesDrawing);
  ~BuiltinCommand();
  BuiltinCommand(const BuiltinCommand&) = delete;
  BuiltinCommand& operator=(const BuiltinCommand&) = delete;
  // Prints a reason and ends the command as cancelled (bad input).
  void cancel(const std::wstring& reason);
  // Prints a reason and ends the command as failed.
  void fail(const std::wstring& reason);
  void ended();

 private:
  void release();
  arx_host::CommandScope m_scope;   // the command's notifications
  AcApDocument* m_locked = nullptr; // the document locked for it, or null
};

// The command tables of each family of commands.
void addDocumentCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands,
                         std::map<std::wstring, void (*)(const Invocation&)>& directives);
void addViewCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands);
void addImageCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands);
void addOutputCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands,
                       std::map<std::wstring, void (*)(const Invocation&)>& directives);
void addVariableCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands,
                         std::map<std::wstring, void (*)(const Invocation&)>& directives);
void addDrawingCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands);
void addDecoderFaultCommands(std::map<std::wstring, void (*)(const Invocation&)>& directives);

}  // namespace host
