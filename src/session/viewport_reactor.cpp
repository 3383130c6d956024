#include "session/viewport_reactor.h"

#include "plot/plot_commands.h"
#include "session/refresh_timer.h"

// Every notification contains what escapes it: the host never sees an
// exception, and the refresh that failed is dropped quietly.

void MrSIDViewportReactor::commandWillStart(const ACHAR* commandName) {
  try {
    if (commandName != nullptr) onPlotCommandWillStart(commandName);
  } catch (...) {
  }
}

void MrSIDViewportReactor::commandEnded(const ACHAR* commandName) {
  try {
    if (commandName != nullptr) onPlotCommandEnded(commandName);
  } catch (...) {
  }
  try {
    refreshAfterCommand();
  } catch (...) {
  }
}

void MrSIDViewportReactor::endAbandonedCommand(const ACHAR* commandName) {
  if (commandName == nullptr || !isPlotTypeCommand(commandName)) return;
  try {
    restoreBackgroundPlot();
    endPlotCommand(false);
  } catch (...) {
  }
  commandEnded(nullptr);
}

void MrSIDViewportReactor::commandCancelled(const ACHAR* commandName) { endAbandonedCommand(commandName); }

void MrSIDViewportReactor::commandFailed(const ACHAR* commandName) { endAbandonedCommand(commandName); }

void MrSIDViewportReactor::viewChanged() {
  try {
    noteViewChange();
  } catch (...) {
  }
}
