/*
 * Keeps the list of plot reactors and gives the reactor base class empty notifications, so that a
 * subclass overrides only the events it needs.
 */
#include "acplplotreactor.h"

#include <algorithm>

ACRX_NO_CONS_DEFINE_MEMBERS(AcPlPlotReactor, AcRxObject)
void AcPlPlotReactor::beginPlot(AcPlPlotProgress*, PlotType) {}
void AcPlPlotReactor::beginDocument(AcPlPlotInfo&, const ACHAR*, Adesk::Int32, bool, const ACHAR*) {}
void AcPlPlotReactor::beginPage(AcPlPlotPageInfo&, AcPlPlotInfo&, bool) {}
void AcPlPlotReactor::endPage(AcPlPlotProgress::SheetCancelStatus) {}
void AcPlPlotReactor::endDocument(AcPlPlotProgress::PlotCancelStatus) {}
void AcPlPlotReactor::endPlot(AcPlPlotProgress::PlotCancelStatus) {}
void AcPlPlotReactor::plotCancelled() {}
void AcPlPlotReactor::pageCancelled() {}

ACRX_NO_CONS_DEFINE_MEMBERS(AcPlPlotReactorMgr, AcRxObject)

void AcPlPlotReactorMgr::addReactor(AcPlPlotReactor* reactor) {
  // Null and already listed reactors are ignored, so a reactor is listed at most once however
  // often it is added.
  if (reactor != nullptr && std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
    m_reactors.push_back(reactor);
}

void AcPlPlotReactorMgr::removeReactor(AcPlPlotReactor* reactor) {
  // Keeps the order of the remaining reactors, and does nothing for one that is not listed. The
  // reactor itself is not deleted.
  m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), reactor), m_reactors.end());
}
