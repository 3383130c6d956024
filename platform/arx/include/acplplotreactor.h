// Plot reactors: notifications around plot jobs, documents and pages.
//
// The host's plot engine notifies every reactor added to the manager, in the
// order added: beginPlot, then per document beginDocument, per page
// beginPage / endPage, endDocument, and last endPlot.
// Thread-safety: main thread only.
#pragma once

#include "dbid.h"
#include "rxobject.h"
#include "AcPlPlotProgress.h"
#include "AcPlPlotInfo.h"
#include "AcPlPlotEngine.h"
#include "acplplotreactormgr.h"

#include <vector>

class AcDbPlotSettings;

class AcPlPlotReactor : public AcRxObject {
 public:
  enum PlotType { kPlot = 0, kPreview = 1, kBackgroundPackaging = 2, kBackgroundPlot = 3 };
  ACRX_DECLARE_MEMBERS(AcPlPlotReactor);
  virtual void beginPlot(AcPlPlotProgress* progress, PlotType type);
  virtual void beginDocument(AcPlPlotInfo& plotInfo, const ACHAR* documentName, Adesk::Int32 copies = 1,
                             bool plotToFile = false, const ACHAR* fileName = nullptr);
  virtual void beginPage(AcPlPlotPageInfo& pageInfo, AcPlPlotInfo& plotInfo, bool lastPage);
  virtual void endPage(AcPlPlotProgress::SheetCancelStatus status);
  virtual void endDocument(AcPlPlotProgress::PlotCancelStatus status);
  virtual void endPlot(AcPlPlotProgress::PlotCancelStatus status);
  virtual void plotCancelled();
  virtual void pageCancelled();
};

