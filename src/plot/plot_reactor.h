// MrSIDPlotReactor: the host's plot engine around each plot job and page.
// The job's start and end move the plot state's flags; each page start
// renders the page's images at plot resolution and each page end removes
// them again.
//
// Thread safety: the host notifies on its main thread; the reactor keeps no
// state of its own.
#pragma once

#include "AcPlPlotEngine.h"
#include "AcPlPlotInfo.h"
#include "AcPlPlotProgress.h"
#include "acplplotreactor.h"

class MrSIDPlotReactor : public AcPlPlotReactor {
 public:
  ~MrSIDPlotReactor() override = default;
  // markPlotStarted: deep zoom stands still and the host images show.
  void beginPlot(AcPlPlotProgress* progress, PlotType type) override;
  // renderPlotPage with the plotted layout and the settings in use.
  void beginPage(AcPlPlotPageInfo& pageInfo, AcPlPlotInfo& plotInfo, bool lastPage) override;
  // cleanupPlotImages: the page's temporary images go.
  void endPage(AcPlPlotProgress::SheetCancelStatus status) override;
  // markPlotEnded, then a view change so that deep zoom comes back.
  void endPlot(AcPlPlotProgress::PlotCancelStatus status) override;
};
