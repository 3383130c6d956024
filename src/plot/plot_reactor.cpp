#include "plot/plot_reactor.h"

#include "plot/plot_detection.h"
#include "plot/plot_page.h"
#include "plugin/plugin_lifecycle.h"
#include "session/session_registry.h"
#include "session/viewport_reactor.h"

#include "AcPlPlotEngine.h"
#include "AcPlPlotInfo.h"
#include "AcPlPlotProgress.h"

// Each notification contains what escapes it: the host's plot engine goes on
// whatever the plug-in meets, and every lock is held by a scoped holder.

void MrSIDPlotReactor::beginPlot(AcPlPlotProgress*, PlotType) {
  try {
    markPlotStarted(registryPlotSessions());
  } catch (...) {
  }
}

void MrSIDPlotReactor::beginPage(AcPlPlotPageInfo&, AcPlPlotInfo& plotInfo, bool) {
  try {
    renderPlotPage(plotInfo.layout(), plotInfo.validatedSettings());
  } catch (...) {
  }
}

void MrSIDPlotReactor::endPage(AcPlPlotProgress::SheetCancelStatus) {
  try {
    cleanupPlotImages();
  } catch (...) {
  }
}

void MrSIDPlotReactor::endPlot(AcPlPlotProgress::PlotCancelStatus) {
  try {
    markPlotEnded();
  } catch (...) {
  }
  try {
    if (viewportReactor) viewportReactor->viewChanged();
  } catch (...) {
  }
}
