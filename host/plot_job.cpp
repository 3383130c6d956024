/*
 * Plots the sheets of a job to PNG files and notifies the plot reactors along the way, either at
 * once or later from a timer. Both paths end in runPlotJob, which checks that the drawing still
 * exists, puts the drawing of each page between its begin and end notifications, and gathers
 * messages for its caller. Background jobs wait in a queue that a timer callback drains, showing
 * the messages through Shell. The queue, the timer id, the armed lock refusal and the page image
 * switch are shared state without locking, so everything here has to stay on one thread.
 */
#include "plot_job.h"

#include "dbmain.h"
#include "acdocman.h"
#include "dblayout.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"
#include "acplplotreactor.h"
#include "dbsymtb.h"
#ifdef _WIN32
#include "arx/host_timers.h"
#else
#include "os/timers.h"
#endif
#include "plot_options.h"
#include "render/png_output.h"
#include "scene.h"
#include "shell.h"
#include "wide_text.h"

#include <algorithm>
#include <deque>
#include <sstream>

namespace host {

namespace {

std::deque<std::unique_ptr<PlotJob>>& pending() {
  static std::deque<std::unique_ptr<PlotJob>> jobs;
  return jobs;
}
UINT_PTR g_timer = 0;  // armed while background jobs wait

// Lock refusals armed by REFUSELOCKS ... AT, started at that notification.
struct LockRefusal {
  PlotNotification at = PlotNotification::kBeginPlot;  // the notification that starts them
  int count = 0;                                        // locks to refuse; 0 when disarmed
} g_refusal;
bool g_reportPageImages = false;  // PAGEIMAGES ON

// "NAME: page image FILE, W x H pixels over X x Y units."
std::wstring pageImageLine(const std::wstring& command, const PageImage& image) {
  std::wostringstream line;
  // The stream's default of 6 significant digits would show a size of 1234567.5 units as
  // 1.23457e+06; 10 digits keep it readable.
  line.precision(10);
  line << command << L": page image " << image.file << L", " << image.width << L" x " << image.height
       << L" pixels over " << image.unitsWide << L" x " << image.unitsHigh << L" units.";
  return line.str();
}

// The reactors at the moment of each notification: one may remove itself.
template <class Notify>
void notifyReactors(PlotNotification notification, Notify notify) {
  // Runs ahead of the manager check, so an armed refusal starts even when there are no reactors.
  // Clearing the count makes it fire once: kBeginPage comes once per sheet, and only the first one
  // starts it.
  if (g_refusal.count != 0 && g_refusal.at == notification) {
    arx_test::refuseDocumentLocks(g_refusal.count);
    g_refusal.count = 0;
  }
  AcPlPlotReactorMgr* manager = acplPlotReactorMgrPtr();
  if (manager == nullptr) return;
  for (AcPlPlotReactor* reactor : manager->reactors()) {
    // Read again before each call, so that a reactor removed by one called earlier in this round
    // is skipped instead of being called through a stale pointer.
    auto now = manager->reactors();
    if (std::find(now.begin(), now.end(), reactor) != now.end()) notify(reactor);
  }
}

// Counts the entities of the layout's block that are not erased. A layout or block that cannot be
// opened gives 0, so the page is still plotted; each object opened here is closed again before the
// return.
int entityCount(AcDbObjectId layoutId) {
  AcDbLayout* layout = nullptr;
  if (acdbOpenObject(layout, layoutId, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbObjectId blockId = layout->getBlockTableRecordId();
  layout->close();
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return 0;
  int count = 0;
  for (AcDbObjectId id : block->entityIds())
    if (!id.isErased()) ++count;
  block->close();
  return count;
}

// The host's own timer, which its message loop counts among the armed ones.
#ifdef _WIN32
UINT_PTR armTimer(UINT elapse, TIMERPROC procedure) { return arx_host::programSetTimer(nullptr, 0, elapse, procedure); }
void disarmTimer(UINT_PTR timer) { arx_host::programKillTimer(nullptr, timer); }
#else
UINT_PTR armTimer(UINT elapse, TIMERPROC procedure) { return SetTimer(nullptr, 0, elapse, procedure); }
void disarmTimer(UINT_PTR timer) { KillTimer(nullptr, timer); }
#endif

void onBackgroundTimer(HWND, UINT, UINT_PTR, DWORD) {
  // The timer is disarmed and its id cleared before any job runs. A job queued while another is
  // running therefore arms a new timer; if the loop below has already taken that job, the later
  // callback finds an empty queue and does nothing.
  disarmTimer(g_timer);
  g_timer = 0;
  while (!pending().empty()) {
    // Taken off the queue before it runs, so a nested callback cannot start the same job twice and
    // pendingBackgroundJobs no longer counts it.
    std::unique_ptr<PlotJob> job = std::move(pending().front());
    pending().pop_front();
    std::vector<std::wstring> messages;
    runPlotJob(*job, messages);
    for (const std::wstring& message : messages) Shell::say(message);
  }
}

}  // namespace

bool runPlotJob(const PlotJob& job, std::vector<std::wstring>& messages) {
  auto open = arx_host::documents();
  // A background job may outlive its drawing, so the stored pointer is only compared with the open
  // documents here and is not followed until it has been found. An empty sheet list fails as well,
  // which keeps the front() calls below valid. Failing at this point sends no notification, so
  // reactors never see a begin without its end.
  bool present = std::find(open.begin(), open.end(), job.document) != open.end() && !job.sheets.empty();
  for (const PlotSheet& sheet : job.sheets) present = present && !sheet.layoutId.isErased();
  if (!present) {
    messages.push_back(job.commandName + L": the drawing to plot is gone.");
    return false;
  }
  AcPlPlotProgress progress;
  const AcPlPlotReactor::PlotType type = job.background ? AcPlPlotReactor::kBackgroundPlot : AcPlPlotReactor::kPlot;
  const std::wstring title = job.document->docTitle();
  // The document is announced with the first sheet's layout and settings. The settings stay owned
  // by the job, which has to live until this function returns.
  AcPlPlotInfo first(job.sheets.front().layoutId, job.sheets.front().settings.get());

  notifyReactors(PlotNotification::kBeginPlot, [&](AcPlPlotReactor* r) { r->beginPlot(&progress, type); });
  notifyReactors(PlotNotification::kBeginDocument, [&](AcPlPlotReactor* r) {
    r->beginDocument(first, title.c_str(), 1, true, job.sheets.front().path.c_str());
  });
  bool written = true;
  // A failed write ends the loop only after that sheet's endPage has gone out. With three sheets
  // and a failure on the second, reactors get two beginPage and two endPage calls, neither page
  // marked as last, then the cancelled endDocument and endPlot.
  for (std::size_t i = 0; i < job.sheets.size() && written; ++i) {
    const PlotSheet& sheet = job.sheets[i];
    AcPlPlotInfo info(sheet.layoutId, sheet.settings.get());
    AcPlPlotPageInfo pageInfo(entityCount(sheet.layoutId));
    const bool last = i + 1 == job.sheets.size();
    notifyReactors(PlotNotification::kBeginPage, [&](AcPlPlotReactor* r) { r->beginPage(pageInfo, info, last); });
    render::Canvas canvas(sheet.page.width, sheet.page.height, kPaper);
    // Stays empty unless PAGEIMAGES is on, because the renderer is then given a null pointer
    // instead of this list.
    std::vector<PageImage> drawn;
    renderLayoutOnPage(canvas, job.document->database(), sheet.layoutId, sheet.page.transform,
                       g_reportPageImages ? &drawn : nullptr);
    for (const PageImage& image : drawn) messages.push_back(pageImageLine(job.commandName, image));
    written = render::writePng(widetext::toUtf8(sheet.path), canvas);
    const auto status = written ? AcPlPlotProgress::kSheetContinue : AcPlPlotProgress::kSheetCanceledByCaller;
    notifyReactors(PlotNotification::kEndPage, [&](AcPlPlotReactor* r) { r->endPage(status); });
    if (written)
      messages.push_back(job.commandName + L": page written to " + sheet.path + L" (" +
                         std::to_wstring(sheet.page.width) + L" x " + std::to_wstring(sheet.page.height) +
                         L" pixels).");
    else
      messages.push_back(job.commandName + L": cannot write " + sheet.path + L".");
  }
  const auto plot = written ? AcPlPlotProgress::kPlotContinue : AcPlPlotProgress::kPlotCanceledByCaller;
  notifyReactors(PlotNotification::kEndDocument, [&](AcPlPlotReactor* r) { r->endDocument(plot); });
  notifyReactors(PlotNotification::kEndPlot, [&](AcPlPlotReactor* r) { r->endPlot(plot); });
  return written;
}

std::optional<PlotNotification> plotNotificationNamed(const std::wstring& name) {
  static const std::pair<const wchar_t*, PlotNotification> kNames[] = {
      {L"BEGINPLOT", PlotNotification::kBeginPlot}, {L"BEGINDOCUMENT", PlotNotification::kBeginDocument},
      {L"BEGINPAGE", PlotNotification::kBeginPage}, {L"ENDPAGE", PlotNotification::kEndPage},
      {L"ENDDOCUMENT", PlotNotification::kEndDocument}, {L"ENDPLOT", PlotNotification::kEndPlot}};
  const std::wstring upper = upperCase(name);
  for (const auto& [text, notification] : kNames)
    if (upper == text) return notification;
  return std::nullopt;
}

// Replaces whatever was armed before; two calls do not add up.
void refuseLocksAt(PlotNotification notification, int count) { g_refusal = {notification, count}; }

void reportPageImages(bool on) { g_reportPageImages = on; }

void queueBackgroundJob(std::unique_ptr<PlotJob> job) {
  pending().push_back(std::move(job));
  // One timer serves all waiting jobs, as its callback empties the whole queue. A nonzero id means
  // it is already armed.
  if (g_timer == 0) g_timer = armTimer(USER_TIMER_MINIMUM, onBackgroundTimer);
}

int pendingBackgroundJobs() { return static_cast<int>(pending().size()); }

}  // namespace host
