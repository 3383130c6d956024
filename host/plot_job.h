// A plot job: the plot engine's notifications around one page, the page
// drawn and written as PNG. Thread-safety: main thread only.
#pragma once

#include "dbid.h"
#include "dbplotsettings.h"
#include "render/plot_page.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AcApDocument;

namespace host {

// One sheet of a job: a layout plotted onto one page, written as one PNG.
// Thread-safety: main thread only.
struct PlotSheet {
  AcDbObjectId layoutId;                       // the plotted layout
  std::unique_ptr<AcDbPlotSettings> settings;  // the validated settings handed to reactors
  render::PageGeometry page;                   // page size and placement
  std::wstring path;                           // the PNG file
};

// Everything a job needs, taken when its command runs. Thread-safety: main thread only.
struct PlotJob {
  std::wstring commandName;                    // PLOT, -PLOT, PUBLISH or -PUBLISH
  AcApDocument* document = nullptr;            // the plotted drawing's document
  std::vector<PlotSheet> sheets;               // the sheets in plotting order, at least one
  bool background = false;                     // runs after its command ended
};

// Runs the job: beginPlot, beginDocument, then per sheet beginPage (with
// its layout and validated settings, lastPage on the last), the page drawn
// and written, endPage; then endDocument and endPlot, to every plot reactor
// in the order added. One message per sheet written. False, with the
// reason last, when a page cannot be written (that sheet ends cancelled by
// its caller, later sheets are not plotted, and the job ends cancelled) or
// the document or a layout is gone.
bool runPlotJob(const PlotJob& job, std::vector<std::wstring>& messages);

// The plot engine's notifications, in the order a job sends them.
enum class PlotNotification { kBeginPlot, kBeginDocument, kBeginPage, kEndPage, kEndDocument, kEndPlot };
// A notification by its name (beginPlot, ..., endPlot; any case).
std::optional<PlotNotification> plotNotificationNamed(const std::wstring& name);
// Test directive REFUSELOCKS n AT notification: the next job that sends
// `notification` refuses the next `count` document locks from then on; 0
// disarms it.
void refuseLocksAt(PlotNotification notification, int count);

// Directive PAGEIMAGES ON|OFF: while on, each page lists the raster images
// whose pixels it drew, before its "page written" line.
void reportPageImages(bool on);

// Queues a background job; the message loop runs it 10 ms later.
void queueBackgroundJob(std::unique_ptr<PlotJob> job);
// Background jobs still waiting.
int pendingBackgroundJobs();

}  // namespace host
