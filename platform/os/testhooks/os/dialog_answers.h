// Answers for the open-file dialog, queued by the simulated host (DIALOG) or
// by tests, and a record of what the last dialog asked. Never used by the plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace os_host {

// The next dialog picks `path`.
void queueDialogAnswer(const std::wstring& path);
// The next dialog is cancelled.
void queueDialogCancel();
void clearDialogAnswers();
std::size_t pendingDialogAnswers();

}  // namespace os_host

namespace os_test {

// What the last GetOpenFileNameW call asked for and how it ended.
struct DialogRecord {
  bool shown = false;                                            // some dialog was shown
  std::wstring title;                                            // lpstrTitle, empty when null
  std::vector<std::pair<std::wstring, std::wstring>> filters;   // (description, pattern) pairs
  std::uint32_t filterIndex = 0;                                 // nFilterIndex
  std::uint32_t flags = 0;                                       // Flags
  std::wstring refusedPath;                                      // an answer refused because it did not exist
};
DialogRecord lastDialog();

}  // namespace os_test
