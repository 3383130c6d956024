// NEW, OPEN, SAVE, CLOSE, ARX and DIALOG.
#include "arguments.h"
#include "arx/database.h"
#include "arx/docman.h"
#include "arx/host_applications.h"
#include "arx/host_documents.h"
#include "arx/host_drawing_file.h"
#include "os/dialog_answers.h"
#include "shell.h"

#include <cwctype>

namespace host {

namespace {

// A second drawing needs every loaded application to work with several.
bool mayOpenAnother(BuiltinCommand& command) {
  std::wstring name;
  if (acDocManagerPtr()->documentCount() > 0 && arx_host::anyApplicationNotMdiAware(name)) {
    command.fail(L"Cannot open another drawing: " + name + L" works with one drawing at a time.");
    return false;
  }
  return true;
}

void newDrawing(const Invocation& invocation) {
  BuiltinCommand command(L"NEW", false);
  if (invocation.words.size() != 1) return command.cancel(L"NEW takes no arguments.");
  if (!mayOpenAnother(command)) return;
  AcApDocument* document = arx_host::createDocument(std::make_unique<AcDbDatabase>());
  Shell::say(L"New drawing " + std::wstring(document->docTitle()) + L".");
  command.ended();
}

void openDrawing(const Invocation& invocation) {
  BuiltinCommand command(L"OPEN", false);
  std::wstring path = restAfterWords(invocation.line, 1);
  if (path.empty()) return command.cancel(L"OPEN needs a file name.");
  if (!mayOpenAnother(command)) return;
  std::wstring error;
  std::unique_ptr<AcDbDatabase> database = arx_host::readDrawing(path, error);
  if (!database) return command.fail(L"OPEN failed: " + error);
  AcApDocument* document = arx_host::createDocument(std::move(database), path);
  Shell::say(L"Opened " + std::wstring(document->docTitle()) + L".");
  command.ended();
}

void saveDrawing(const Invocation& invocation) {
  BuiltinCommand command(L"SAVE", false);
  std::wstring path = restAfterWords(invocation.line, 1);
  if (path.empty()) return command.cancel(L"SAVE needs a file name.");
  AcApDocument* document = Shell::requireDocument(L"SAVE");
  if (document == nullptr) return command.fail(L"Nothing saved.");
  std::wstring error;
  if (!arx_host::saveDrawing(document->database(), path, error)) return command.fail(L"SAVE failed: " + error);
  arx_host::setDocumentFileName(document, path);
  Shell::say(L"Saved " + path + L".");
  command.ended();
}

void closeDrawing(const Invocation& invocation) {
  BuiltinCommand command(L"CLOSE", false);
  if (invocation.words.size() != 1) return command.cancel(L"CLOSE takes no arguments.");
  AcApDocument* document = Shell::requireDocument(L"CLOSE");
  if (document == nullptr) return command.fail(L"Nothing closed.");
  std::wstring title = document->docTitle();
  // The command ends before its drawing goes, as in the real program.
  command.ended();
  arx_host::closeDocument(document);
  Shell::say(L"Closed " + title + L".");
}

void arx(const Invocation& invocation) {
  BuiltinCommand command(L"ARX", false);
  std::wstring option = invocation.words.size() > 1 ? invocation.words[1] : L"";
  for (wchar_t& c : option) c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
  std::wstring message;
  if (option == L"LOAD") {
    std::wstring path = restAfterWords(invocation.line, 2);
    if (path.empty()) return command.cancel(L"ARX LOAD needs a library path.");
    if (!arx_host::loadApplication(path, message)) return command.fail(message);
  } else if (option == L"UNLOAD") {
    if (!arx_host::unloadApplication(restAfterWords(invocation.line, 2), message)) return command.fail(message);
  } else {
    return command.cancel(L"ARX: expected LOAD path or UNLOAD [name].");
  }
  Shell::say(message);
  command.ended();
}

// A host directive: the answer of the next open-file dialog.
void dialog(const Invocation& invocation) {
  std::wstring answer = restAfterWords(invocation.line, 1);
  if (answer.empty()) return Shell::say(L"DIALOG: expected a path or CANCEL.");
  std::wstring upper = answer;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
  if (upper == L"CANCEL") os_host::queueDialogCancel();
  else os_host::queueDialogAnswer(answer);
}

}  // namespace

void addDocumentCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands,
                         std::map<std::wstring, void (*)(const Invocation&)>& directives) {
  directives[L"DIALOG"] = dialog;
  commands[L"NEW"] = newDrawing;
  commands[L"OPEN"] = openDrawing;
  commands[L"SAVE"] = saveDrawing;
  commands[L"CLOSE"] = closeDrawing;
  commands[L"ARX"] = arx;
}

}  // namespace host
