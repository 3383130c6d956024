// The answers a script gives the open-file dialogs that applications show
// (DIALOG path, DIALOG CANCEL), each used by the next dialog.
#pragma once

#include <string>

namespace host {

void queueDialogAnswer(const std::wstring& path);
void queueDialogCancel();
// Windows: answers the real dialog from inside the program's thread, with a
// hook that sees each dialog as it is activated. Once, at start.
void answerDialogsFromQueue();

}  // namespace host
