// The fixed scale of a plot, read from its plot settings.
//
// Thread safety: main thread only, like the settings it reads.
#pragma once

class AcDbPlotSettings;

// Paper inches per drawing unit of a fixed plot scale (standard or custom,
// in the settings' paper units); 0 when the plot is scaled to fit or the
// scale cannot be read.
double plotScale(const AcDbPlotSettings& settings);
