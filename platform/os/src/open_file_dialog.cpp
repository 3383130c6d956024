/*
 * Answers open-file requests from a queue of prepared picks instead of showing a window. Each
 * valid request takes one answer, records what was asked, and then fills the caller's buffers or
 * reports a cancel. The queue and the last record are shared by all threads under one mutex, while
 * the extended error is kept per thread. Answers must be queued before the request that is to use
 * them.
 */
#include "os/open_file_dialog.h"

#include "os/dialog_answers.h"
#include "os/file_access.h"
#include "io.h"
#include "os/library.h"

#include <deque>
#include <mutex>
#include <optional>

namespace {

// Answers queued for the dialogs to come, and what the last one asked.
class DialogScript {
 public:
  void push(std::optional<std::wstring> answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(std::move(answer));
  }
  // An empty queue gives the same result as a queued cancel, so a request nobody prepared for
  // returns at once.
  std::optional<std::wstring> take() {
    std::lock_guard lock(m_mutex);
    if (m_answers.empty()) return std::nullopt;
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_answers.clear();
  }
  std::size_t pending() {
    std::lock_guard lock(m_mutex);
    return m_answers.size();
  }
  void record(os_test::DialogRecord record) {
    std::lock_guard lock(m_mutex);
    m_last = std::move(record);
  }
  os_test::DialogRecord last() {
    std::lock_guard lock(m_mutex);
    return m_last;
  }

 private:
  std::mutex m_mutex;                                   // guards every member below
  std::deque<std::optional<std::wstring>> m_answers;    // queued picks; nullopt = cancel
  os_test::DialogRecord m_last;                         // the last dialog shown
};

DialogScript& script() {
  static DialogScript instance;
  return instance;
}

thread_local DWORD t_dialogError = 0;

// The filter is a run of NUL-terminated strings, description then pattern, closed by an empty
// string. "Text", "*.txt", "" gives one pair.
std::vector<std::pair<std::wstring, std::wstring>> parseFilters(const wchar_t* filter) {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  if (filter == nullptr) return pairs;
  for (const wchar_t* p = filter; *p != L'\0';) {
    std::wstring description(p);
    p += description.size() + 1;
    std::wstring pattern(p);
    bool last = pattern.empty();  // a description without a pattern ends a malformed list
    // After an empty pattern the pointer stays on the closing NUL, since stepping past it could
    // leave the buffer.
    p += pattern.size() + (last ? 0 : 1);
    pairs.emplace_back(std::move(description), std::move(pattern));
    if (last) break;
  }
  return pairs;
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* request) {
  // Cleared first, so that a cancel, which also returns FALSE, reads as 0 in CommDlgExtendedError.
  t_dialogError = 0;
  if (request == nullptr || request->lStructSize < sizeof(OPENFILENAMEW)) {
    t_dialogError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (request->lpstrFile == nullptr || request->nMaxFile == 0) {
    t_dialogError = CDERR_INITIALIZATION;
    return FALSE;
  }
  os_test::DialogRecord record;
  record.shown = true;
  record.title = request->lpstrTitle != nullptr ? request->lpstrTitle : L"";
  record.filters = parseFilters(request->lpstrFilter);
  record.filterIndex = request->nFilterIndex;
  record.flags = request->Flags;

  std::optional<std::wstring> answer = script().take();
  // A missing file turns the pick into a cancel; refusedPath in the record tells it from a real
  // one.
  if (answer && (request->Flags & OFN_FILEMUSTEXIST) && _waccess(answer->c_str(), 0) != 0) {
    record.refusedPath = *answer;
    answer.reset();
  }
  // Recorded before the outcome is decided, so cancelled and too-long answers leave a record as
  // well.
  script().record(record);
  if (!answer) return FALSE;
  // The extra one is for the terminator: an answer of 9 characters needs nMaxFile of at least 10.
  if (answer->size() + 1 > request->nMaxFile) {
    t_dialogError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  answer->copy(request->lpstrFile, answer->size());
  request->lpstrFile[answer->size()] = L'\0';

  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < answer->size(); ++i)
    if (os::isPathSeparator((*answer)[i])) nameStart = i + 1;
  std::size_t dot = answer->find_last_of(L'.');
  request->nFileOffset = static_cast<WORD>(nameStart);
  // The offset points just after the dot, and a dot in a folder name does not count. "/d/x.txt"
  // gives name 3 and extension 5; "/a.b/f" has its dot at 2, before the name at 5, so it gives 0.
  request->nFileExtension = static_cast<WORD>(dot != std::wstring::npos && dot >= nameStart ? dot + 1 : 0);
  if (request->lpstrFileTitle != nullptr && request->nMaxFileTitle > 0) {
    // The title is cut to leave room for its terminator, without failing the request.
    std::wstring title = answer->substr(nameStart).substr(0, request->nMaxFileTitle - 1);
    title.copy(request->lpstrFileTitle, title.size());
    request->lpstrFileTitle[title.size()] = L'\0';
  }
  return TRUE;
}

DWORD CommDlgExtendedError() { return t_dialogError; }

namespace os_host {

void queueDialogAnswer(const std::wstring& path) { script().push(path); }
void queueDialogCancel() { script().push(std::nullopt); }
void clearDialogAnswers() { script().clear(); }
std::size_t pendingDialogAnswers() { return script().pending(); }

}  // namespace os_host

namespace os_test {

DialogRecord lastDialog() { return script().last(); }

}  // namespace os_test
