// A plot job: the plot engine's notifications around one page, the page
// drawn and written as PNG. Thread-safety: main thread only.
#pragma once

#include "arx/dbid.h"
#include "arx/plot_settings.h"
#include "render/plot_page.h"

#include <memory>
#include <string>

class AcApDocument;

namespace host {

// Everything a job needs, taken when its command runs. Thread-safety: main thread only.
struct PlotJob {
  std::wstring commandName;                    // PLOT, -PLOT or PUBLISH
  AcApDocument* document = nullptr;            // the plotted drawing's document
  AcDbObjectId layoutId;                       // the plotted layout
  std::unique_ptr<AcDbPlotSettings> settings;  // the validated settings handed to reactors
  render::PageGeometry page;                   // page size and placement
  std::wstring path;                           // the PNG file
  bool background = false;                     // runs after its command ended
};

// Runs the job: beginPlot, beginDocument, beginPage (with the layout and the
// validated settings), the page drawn and written, endPage, endDocument,
// endPlot, to every plot reactor in the order added. False with a reason
// when the page cannot be written (the job then ends as cancelled by its
// caller) or its document or layout is gone.
bool runPlotJob(const PlotJob& job, std::wstring& message);

// Queues a background job; the message loop runs it 10 ms later.
void queueBackgroundJob(std::unique_ptr<PlotJob> job);
// Background jobs still waiting.
int pendingBackgroundJobs();

}  // namespace host
