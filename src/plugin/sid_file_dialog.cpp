/*
 * Fills in a request for the system's open-file dialog and copies the result out only on success,
 * so a cancelled dialog leaves `path` unchanged.
 */
#include "plugin/sid_file_dialog.h"

#include <windows.h>

#include <commdlg.h>

bool askForSidFile(std::wstring& path) {
  // Pairs of description and pattern, the list ended by a second NUL.
  static constexpr wchar_t kFilter[] = L"MrSID Files (*.sid)\0*.sid\0All Files (*.*)\0*.*\0";
  // Starts empty because the dialog reads this buffer as its initial file name.
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = nullptr;
  request.lpstrFilter = kFilter;
  request.nFilterIndex = 1;
  request.lpstrFile = file;
  request.nMaxFile = MAX_PATH;
  request.lpstrTitle = L"Select MrSID File";
  request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&request)) return false;
  path = file;
  return true;
}
