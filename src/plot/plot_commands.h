// Plot runs as the editor tells them: plot-type commands starting and
// ending, "BACKGROUNDPLOT" changed and restored around them, and the flags
// of the plot state that make deep zoom stand still.
//
// Thread safety: main thread only, like the notifications that call it.
#pragma once

#include "arx/adesk.h"

// Whether `name` (one leading hyphen ignored, any case) is a plot-type
// command, and its "BACKGROUNDPLOT" bit: 1 plotting, 2 publishing.
bool isPlotTypeCommand(const ACHAR* name);
int plotCommandBit(const ACHAR* name);

void onPlotCommandWillStart(const ACHAR* name);
void onPlotCommandEnded(const ACHAR* name);

// The plot reactor's begin and end of a plot job.
void markPlotStarted();
void markPlotEnded();
void markPlotCommandStarted();
// A plot-type command is over; `publishContinues`: its publish goes on in the background.
void endPlotCommand(bool publishContinues);
// Writes back "BACKGROUNDPLOT" as it was before a plot command changed it.
void restoreBackgroundPlot();
