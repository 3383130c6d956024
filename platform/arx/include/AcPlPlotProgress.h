// Plot progress: how sheets and plots ended.
#pragma once

// Names how a sheet or plot ended; each enum starts at 0 for continue, and its last entry counts
// the statuses before it, 4 and 3.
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
