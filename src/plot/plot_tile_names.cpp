#include "plot/plot_tile_names.h"

#include "image/file_path.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// Tile numbers handed out while the plug-in is loaded; never reset, so file
// and definition names do not repeat.
std::atomic<std::int32_t> plotTileCounter{0};

// Names tried for one tile before it goes without: more than any leftovers
// of one earlier process id could take in a row.
constexpr int kNameTries = 256;

bool processRuns(unsigned long processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) return false;
  DWORD exitCode = 0;
  const bool runs = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

// Digits only, at least one, within unsigned long; `text` advances past them.
bool readNumber(const wchar_t*& text, unsigned long& value) {
  if (!std::iswdigit(static_cast<wint_t>(*text))) return false;
  unsigned long long number = 0;
  for (; std::iswdigit(static_cast<wint_t>(*text)); ++text) {
    number = number * 10 + static_cast<unsigned>(*text - L'0');
    if (number > 0xFFFFFFFFull) return false;
  }
  value = static_cast<unsigned long>(number);
  return true;
}

}  // namespace

bool plotBitmapProcessId(const std::wstring& fileName, unsigned long& processId) {
  static constexpr wchar_t kPrefix[] = L"MrSIDPlot_";
  if (fileName.compare(0, std::size(kPrefix) - 1, kPrefix) != 0) return false;
  const wchar_t* text = fileName.c_str() + std::size(kPrefix) - 1;
  unsigned long id = 0, index = 0;
  if (!readNumber(text, id) || *text++ != L'_' || !readNumber(text, index)) return false;
  if (std::wstring_view(text) != L".bmp") return false;
  processId = id;
  return true;
}

void removeStalePlotBitmaps(const std::wstring& folder, unsigned long currentProcessId) {
  std::error_code error;
  std::filesystem::directory_iterator entries(fileSystemPath(folder), error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::error_code typeError;
    if (entries->is_symlink(typeError) || !entries->is_regular_file(typeError)) continue;  // files only, never links
    const std::wstring name = fileNameText(entries->path());
    unsigned long processId = 0;
    if (!plotBitmapProcessId(name, processId) || processId == currentProcessId || processRuns(processId)) continue;
    DeleteFileW((folder + name).c_str());
  }
}

PlotTileNamer::PlotTileNamer(std::wstring folder, unsigned long processId)
    : m_folder(std::move(folder)), m_processId(processId) {}

PlotTileNamer PlotTileNamer::forTemporaryFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  const std::wstring folderText = length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
  const unsigned long processId = GetCurrentProcessId();
  if (!folderText.empty()) {
    static std::once_flag swept;
    std::call_once(swept, [&] { removeStalePlotBitmaps(folderText, processId); });
  }
  return PlotTileNamer(folderText, processId);
}

bool PlotTileNamer::nameTile(PlotTile& tile) const {
  tile.bitmapPath.clear();
  if (!m_folder.empty()) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
      std::int32_t index = plotTileCounter.load();
      std::wstring name = plotTileFileName(m_folder, m_processId, index + 1);
      if (name.empty()) break;  // no number makes it fit
      if (!plotTileCounter.compare_exchange_strong(index, index + 1)) {
        --attempt;  // another thread took that number; not a taken name
        continue;
      }
      tile.index = index + 1;
      if (_waccess(name.c_str(), 0) == 0) continue;  // left by someone: passed over
      tile.bitmapPath = std::move(name);
      return true;
    }
  }
  tile.index = plotTileCounter.load();
  return false;
}
