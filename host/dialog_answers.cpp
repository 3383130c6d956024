#include "dialog_answers.h"

#ifdef _WIN32
#include <windows.h>

#include <deque>
#include <optional>
#else
#include "os/dialog_answers.h"
#endif

namespace host {

#ifdef _WIN32

namespace {

// The common dialog's controls, by their documented ids.
constexpr int kFileNameCombo = 0x047C;  // cmb13: the file name, an editable combo box
constexpr int kFileNameEdit = 0x0480;   // edt1: the file name in older dialogs

// Queued answers: a path, or nullopt for cancel.
std::deque<std::optional<std::wstring>>& answers() {
  static std::deque<std::optional<std::wstring>> queue;
  return queue;
}

bool isDialog(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && std::wstring(name) == L"#32770";
}

// Types the answer into the dialog that has just been activated and presses
// OK, or cancels it. The presses are posted, so that they arrive once the
// dialog runs its own message loop.
void answer(HWND dialog) {
  if (answers().empty()) return;  // no answer queued: the dialog waits for a person
  const std::optional<std::wstring> path = std::move(answers().front());
  answers().pop_front();
  if (!path) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  HWND field = GetDlgItem(dialog, kFileNameCombo);
  if (field == nullptr) field = GetDlgItem(dialog, kFileNameEdit);
  if (field != nullptr) SetWindowTextW(field, path->c_str());
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

HHOOK g_hook = nullptr;  // this thread's CBT hook

LRESULT CALLBACK onWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const auto window = reinterpret_cast<HWND>(wParam);
    if (isDialog(window)) answer(window);
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

void queueDialogAnswer(const std::wstring& path) { answers().emplace_back(path); }
void queueDialogCancel() { answers().emplace_back(std::nullopt); }

void answerDialogsFromQueue() {
  if (g_hook == nullptr) g_hook = SetWindowsHookExW(WH_CBT, onWindowEvent, nullptr, GetCurrentThreadId());
}

#else

void queueDialogAnswer(const std::wstring& path) { os_host::queueDialogAnswer(path); }
void queueDialogCancel() { os_host::queueDialogCancel(); }
void answerDialogsFromQueue() {}  // the dialog stand-in reads the queue itself

#endif

}  // namespace host
