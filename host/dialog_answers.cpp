#include "dialog_answers.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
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

HWND fileNameField(HWND dialog) {
  HWND field = GetDlgItem(dialog, kFileNameCombo);
  return field != nullptr ? field : GetDlgItem(dialog, kFileNameEdit);
}

HWND g_answered = nullptr;  // the file dialog last answered, while it is open
bool g_refused = false;     // it refused its answer (a message box said why)

// Types the answer into the dialog that has just been activated and presses
// OK, or cancels it (also when no answer is queued). The presses are posted, so that they arrive once the
// dialog runs its own message loop. A dialog that refuses the answer (a file
// that must exist does not) shows a message box: it is closed, and the dialog
// ends as cancelled when it comes back, as the program's own dialogs do.
void onDialogActivated(HWND dialog) {
  HWND field = fileNameField(dialog);
  if (field == nullptr) {  // a message box of the file dialog
    if (g_answered != nullptr && GetWindow(dialog, GW_OWNER) == g_answered) {
      g_refused = true;
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return;
  }
  if (dialog == g_answered) {  // back from its message box
    if (g_refused) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    g_refused = false;
    return;
  }
  // No answer queued: the script's user cancels, as a script cannot wait for a person.
  std::optional<std::wstring> path;
  if (!answers().empty()) {
    path = std::move(answers().front());
    answers().pop_front();
  }
  g_answered = dialog;
  g_refused = false;
  if (!path) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  SetWindowTextW(field, path->c_str());
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

HHOOK g_hook = nullptr;  // this thread's CBT hook

LRESULT CALLBACK onWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const auto window = reinterpret_cast<HWND>(wParam);
    if (isDialog(window)) onDialogActivated(window);
  } else if (code == HCBT_DESTROYWND && reinterpret_cast<HWND>(wParam) == g_answered) {
    g_answered = nullptr;
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

// Typed as a person types a Windows path: the dialog reads '/' as a switch.
void queueDialogAnswer(const std::wstring& path) {
  std::wstring typed = path;
  std::replace(typed.begin(), typed.end(), L'/', L'\\');
  answers().emplace_back(std::move(typed));
}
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
