// Plot reactors: notifications around plot jobs, documents and pages.
//
// The host's plot engine notifies every reactor added to the manager, in the
// order added: beginPlot, then per document beginDocument, per page
// beginPage / endPage, endDocument, and last endPlot.
// Thread-safety: main thread only.
#pragma once

#include "dbid.h"
#include "rxobject.h"

#include <vector>

class AcDbPlotSettings;

class AcPlPlotProgress {
 public:
  enum SheetCancelStatus {
    kSheetContinue,
    kSheetCanceledByCancelButton,
    kSheetCanceledByCancelAllButton,
    kSheetCanceledByCaller,
    kSheetCancelStatusCount
  };
  enum PlotCancelStatus {
    kPlotContinue,
    kPlotCanceledByCaller,
    kPlotCanceledByCancelAllButton,
    kPlotCancelStatusCount
  };
  virtual ~AcPlPlotProgress() = default;
};

// What one plot of a layout uses.
class AcPlPlotInfo {
 public:
  AcPlPlotInfo() = default;
  AcPlPlotInfo(AcDbObjectId layout, const AcDbPlotSettings* validated) : m_layout(layout), m_validated(validated) {}
  AcDbObjectId layout() const { return m_layout; }
  // The settings the plot really uses, or null when the layout's own apply.
  const AcDbPlotSettings* validatedSettings() const { return m_validated; }

 private:
  AcDbObjectId m_layout;                         // the plotted layout
  const AcDbPlotSettings* m_validated = nullptr; // settings in use; not owned
};

class AcPlPlotPageInfo {
 public:
  AcPlPlotPageInfo() = default;
  explicit AcPlPlotPageInfo(int entityCount) : m_entityCount(entityCount) {}
  int entityCount() const { return m_entityCount; }

 private:
  int m_entityCount = 0;  // entities on the page
};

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

class AcPlPlotReactorMgr : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcPlPlotReactorMgr);
  void addReactor(AcPlPlotReactor* reactor);
  void removeReactor(AcPlPlotReactor* reactor);
  // The reactors, in the order added; for the host's plot engine.
  std::vector<AcPlPlotReactor*> reactors() const { return m_reactors; }

 private:
  std::vector<AcPlPlotReactor*> m_reactors;  // not owned
};

// The plot reactor manager; null only while a test hides it.
AcPlPlotReactorMgr* acplPlotReactorMgrPtr();
