// The open-file dialog.
//
// There is no screen here: each call takes the next answer queued by the
// simulated host (its DIALOG command) or by a test (os/dialog_answers.h). No
// queued answer means the user cancelled. A picked path that does not exist
// while OFN_FILEMUSTEXIST is set is refused, as the real dialog refuses it,
// and the dialog then ends as cancelled.
#pragma once

#include "os/win32_types.h"

#include <cstdint>

using HWND = void*;
using WORD = unsigned short;
using LPARAM = std::intptr_t;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// CommDlgExtendedError codes.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAMEW {
  DWORD lStructSize;               // sizeof(OPENFILENAMEW)
  HWND hwndOwner;                  // owner window; unused here
  HINSTANCE hInstance;             // unused
  const wchar_t* lpstrFilter;      // pairs of description and pattern, each NUL-ended, list ended by a second NUL
  wchar_t* lpstrCustomFilter;      // unused
  DWORD nMaxCustFilter;            // unused
  DWORD nFilterIndex;              // 1-based filter shown first
  wchar_t* lpstrFile;              // in: initial name; out: the chosen path
  DWORD nMaxFile;                  // characters in lpstrFile
  wchar_t* lpstrFileTitle;         // out: the chosen file name without folder, when given
  DWORD nMaxFileTitle;             // characters in lpstrFileTitle
  const wchar_t* lpstrInitialDir;  // unused
  const wchar_t* lpstrTitle;       // dialog title
  DWORD Flags;                     // OFN_* flags
  WORD nFileOffset;                // out: offset of the file name in lpstrFile
  WORD nFileExtension;             // out: offset of the extension in lpstrFile (0 if none)
  const wchar_t* lpstrDefExt;      // unused
  LPARAM lCustData;                // unused
  void* lpfnHook;                  // unused
  const wchar_t* lpTemplateName;   // unused
  void* pvReserved;                // unused
  DWORD dwReserved;                // unused
  DWORD FlagsEx;                   // unused
};

// TRUE with the chosen path in lpstrFile; FALSE when cancelled or on error
// (then CommDlgExtendedError tells which; 0 for a plain cancel).
BOOL GetOpenFileNameW(OPENFILENAMEW* request);
DWORD CommDlgExtendedError();
