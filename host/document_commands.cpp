// NEW, OPEN, SAVE, CLOSE, DOCUMENT, ARX and DIALOG.
#include "arguments.h"
#include "dbmain.h"
#include "acdocman.h"
#include "arx/host_applications.h"
#include "arx/host_commands.h"
#include "arx/host_documents.h"
#include "arx/host_drawing_file.h"
#include "dialog_answers.h"
#include "acedads.h"
#include "shell.h"

#include <cwctype>

namespace host {

namespace {

// A second drawing needs every loaded application to work with several.
bool mayOpenAnother(BuiltinCommand& command) {
  std::wstring name;
  // The application check runs only when a drawing is already open, so the first drawing opens
  // whatever is loaded. On a refusal the caller's command is failed here with the application's
  // name, and the caller has only to return.
  if (acDocManagerPtr()->documentCount() > 0 && arx_host::anyApplicationNotMdiAware(name)) {
    command.fail(L"Cannot open another drawing: " + name + L" works with one drawing at a time.");
    return false;
  }
  return true;
}

void newDrawing(const Invocation& invocation) {
  BuiltinCommand command(L"NEW", false);
  // The command word is itself the first word, so a size of 1 means that nothing was typed after
  // it.
  if (invocation.words.size() != 1) return command.cancel(L"NEW takes no arguments.");
  if (!mayOpenAnother(command)) return;
  AcApDocument* document = arx_host::createDocument(std::make_unique<AcDbDatabase>());
  Shell::say(L"New drawing " + std::wstring(document->docTitle()) + L".");
  command.ended();
}

void openDrawing(const Invocation& invocation) {
  BuiltinCommand command(L"OPEN", false);
  // The path is taken from the whole line instead of from the split words; words[1] would hold
  // just the first word after OPEN.
  std::wstring path = pathAfterWords(invocation.line, 1);
  if (path.empty()) return command.cancel(L"OPEN needs a file name.");
  // Asked before the file is read, so that a refusal leaves no database behind to be dropped.
  if (!mayOpenAnother(command)) return;
  std::wstring error;
  // A null database means failure, with the reason in `error`. On success the database is handed
  // on to the new document by the move below and must not be used here afterwards.
  std::unique_ptr<AcDbDatabase> database = arx_host::readDrawing(path, error);
  if (!database) return command.fail(L"OPEN failed: " + error);
  AcApDocument* document = arx_host::createDocument(std::move(database), path);
  Shell::say(L"Opened " + std::wstring(document->docTitle()) + L".");
  command.ended();
}

void saveDrawing(const Invocation& invocation) {
  BuiltinCommand command(L"SAVE", false);
  std::wstring path = pathAfterWords(invocation.line, 1);
  if (path.empty()) return command.cancel(L"SAVE needs a file name.");
  AcApDocument* document = Shell::requireDocument(L"SAVE");
  if (document == nullptr) return command.fail(L"Nothing saved.");
  // The editor's save notifications surround the writing, as in the real program.
  arx_host::notifyBeginSave(document->database(), path);
  std::wstring error;
  // Each begin notification is followed by exactly one abort or one completion. A new return
  // between them would leave listeners waiting for the end of a save.
  if (!arx_host::saveDrawing(document->database(), path, error)) {
    arx_host::notifyAbortSave(document->database());
    return command.fail(L"SAVE failed: " + error);
  }
  // Only a successful save renames the document, and it does so before the completion
  // notification, so listeners then find the new file name in place.
  arx_host::setDocumentFileName(document, path);
  arx_host::notifySaveComplete(document->database(), path);
  Shell::say(L"Saved " + path + L".");
  command.ended();
}

void closeDrawing(const Invocation& invocation) {
  BuiltinCommand command(L"CLOSE", false);
  if (invocation.words.size() != 1) return command.cancel(L"CLOSE takes no arguments.");
  AcApDocument* document = Shell::requireDocument(L"CLOSE");
  if (document == nullptr) return command.fail(L"Nothing closed.");
  // The title is copied and DBMOD read while the drawing is still open; after closeDocument the
  // document pointer is not used again.
  std::wstring title = document->docTitle();
  resbuf modified{};
  bool unsaved = acedGetVar(L"DBMOD", &modified) == RTNORM && modified.restype == RTSHORT && modified.resval.rint != 0;
  // The command ends before its drawing goes, as in the real program.
  command.ended();
  arx_host::closeDocument(document);
  // CLOSE asks nothing and saves nothing: a nonzero DBMOD only adds this message. If the variable
  // cannot be read, the drawing counts as unchanged.
  if (unsaved) Shell::say(L"Unsaved changes to " + title + L" were discarded.");
  Shell::say(L"Closed " + title + L".");
}

std::wstring upperText(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
  return text;
}

// A host directive, as when the user clicks another drawing's window: no
// command runs. Without an argument it lists the open drawings, numbered
// from 1 (oldest first), the current one marked. With a number or a title
// it makes that drawing current, with the document manager's
// documentToBeDeactivated, documentToBeActivated, documentBecameCurrent
// and documentActivated.
void document(const Invocation& invocation) {
  std::vector<AcApDocument*> open = arx_host::documents();
  AcApDocument* current = acDocManagerPtr()->curDocument();
  std::wstring wanted = restAfterWords(invocation.line, 1);
  if (wanted.empty()) {
    if (open.empty()) return Shell::say(L"No drawing is open.");
    for (std::size_t i = 0; i < open.size(); ++i)
      Shell::say(std::to_wstring(i + 1) + L" " + open[i]->docTitle() + (open[i] == current ? L" (current)" : L""));
    return;
  }
  AcApDocument* chosen = nullptr;
  // Text that parses as a number is never tried as a title. With three drawings open, 2 picks
  // open[1], while 0 and 4 leave `chosen` null and end in the message below.
  if (auto number = parseInteger(wanted)) {
    if (*number >= 1 && static_cast<std::size_t>(*number) <= open.size()) chosen = open[static_cast<std::size_t>(*number - 1)];
  } else {
    // The loop does not stop at a match, so of several drawings with the same title the last in
    // the list is chosen.
    for (AcApDocument* candidate : open)
      if (upperText(candidate->docTitle()) == upperText(wanted)) chosen = candidate;
  }
  if (chosen == nullptr) return Shell::say(L"DOCUMENT: no open drawing " + wanted + L".");
  // Returning here keeps the document manager's notifications from being sent for a change that
  // does not happen.
  if (chosen == current) return Shell::say(std::wstring(chosen->docTitle()) + L" is already current.");
  arx_host::activateDocument(chosen);
  Shell::say(L"Current drawing " + std::wstring(chosen->docTitle()) + L".");
}

void arx(const Invocation& invocation) {
  BuiltinCommand command(L"ARX", false);
  std::wstring option = invocation.words.size() > 1 ? invocation.words[1] : L"";
  for (wchar_t& c : option) c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
  std::wstring message;
  if (option == L"LOAD") {
    std::wstring path = pathAfterWords(invocation.line, 2);
    if (path.empty()) return command.cancel(L"ARX LOAD needs a library path.");
    if (!arx_host::loadApplication(path, message)) return command.fail(message);
  } else if (option == L"UNLOAD") {
    // Unlike LOAD, an empty name is let through, because the name is optional for UNLOAD;
    // unloadApplication decides what that means.
    if (!arx_host::unloadApplication(pathAfterWords(invocation.line, 2), message)) return command.fail(message);
  } else {
    return command.cancel(L"ARX: expected LOAD path or UNLOAD [name].");
  }
  // The same `message` carries the reason after a failure and the report after a success.
  Shell::say(message);
  command.ended();
}

// A host directive: the answer of the next open-file dialog.
void dialog(const Invocation& invocation) {
  std::wstring answer = pathAfterWords(invocation.line, 1);
  if (answer.empty()) return Shell::say(L"DIALOG: expected a path or CANCEL.");
  // Only the copy is put in capitals for the comparison, so a path is queued with the case it was
  // typed in.
  std::wstring upper = answer;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
  if (upper == L"CANCEL") queueDialogCancel();
  else queueDialogAnswer(answer);
}

}  // namespace

void addDocumentCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands,
                         std::map<std::wstring, void (*)(const Invocation&)>& directives) {
  // Directives go in a map of their own: their handlers create no BuiltinCommand, whereas each
  // handler put in `commands` does.
  directives[L"DIALOG"] = dialog;
  directives[L"DOCUMENT"] = document;
  commands[L"NEW"] = newDrawing;
  commands[L"OPEN"] = openDrawing;
  commands[L"SAVE"] = saveDrawing;
  commands[L"CLOSE"] = closeDrawing;
  commands[L"ARX"] = arx;
}

}  // namespace host
