// PlotState: the process-wide record of plot and publish runs.
//
// The command notifications and the plot reactor raise and clear its flags;
// the deep-zoom sessions stand still while any of plotInProgress,
// plotCommandActive or backgroundPublishPending is set. It also keeps the
// host settings changed for a plot, to be written back, and the temporary
// plot images attached for the current page.
//
// Thread safety: main thread only; there is no lock (plot tile workers never
// touch it: tiles are appended after every worker has been joined).
#pragma once

#include "dbid.h"

#include <cstdint>
#include <string>
#include <vector>

// One temporary raster image attached for a plot page, with its bitmap.
struct TemporaryPlotImage {
  AcDbObjectId entityId;     // the temporary raster image entity
  AcDbObjectId definitionId; // its image definition
  std::wstring bitmapPath;   // the bitmap file behind the definition; may be empty
};

struct PlotState {
  bool plotInProgress = false;               // between the plot reactor's beginPlot and endPlot
  bool plotCommandActive = false;            // a plot-type command started and has not ended, been cancelled or failed
  bool backgroundPublishPending = false;     // a publish command ended while publishing goes on in the background
  std::uint64_t backgroundPublishSince = 0;  // GetTickCount64() when backgroundPublishPending was last set
  bool plotRenderArmed = false;              // page rendering may run: set at a plot command's start, cleared at its end
  std::int32_t savedBackgroundPlot = -1;     // "BACKGROUNDPLOT" before the plug-in changed it; -1: nothing to restore
  std::int32_t savedImageFrame = -1;         // raster image-frame setting before a page changed it; -1: nothing to restore
  std::vector<TemporaryPlotImage> temporaryPlotImages;  // images attached for the current page, in attach order
  std::vector<AcDbObjectId> hiddenSourceImages;         // faded images hidden for the page beneath their tiles
};

// The one instance, alive for the whole process.
PlotState& plotState();
