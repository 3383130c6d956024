#include "session/viewport_reactor.h"

#include "plot/plot_commands.h"
#include "plot/plot_detection.h"
#include "session/refresh_timer.h"
#include "session/session_registry.h"

#include "adesk.h"
#include "dbmain.h"

// Every notification contains what escapes it: the host never sees an
// exception, and the refresh that failed is dropped quietly.

void MrSIDViewportReactor::commandWillStart(const ACHAR* commandName) {
  try {
    if (commandName != nullptr) onPlotCommandWillStart(commandName, registryPlotSessions());
  } catch (...) {
  }
}

void MrSIDViewportReactor::commandEnded(const ACHAR* commandName) {
  try {
    if (commandName != nullptr) onPlotCommandEnded(commandName);
  } catch (...) {
  }
  try {
    retryPlotCleanup();
  } catch (...) {
  }
  try {
    refreshAfterCommand();
  } catch (...) {
  }
}

void MrSIDViewportReactor::endAbandonedCommand(const ACHAR* commandName) {
  // A command that failed because the decoder faulted (an attach) names the file now.
  try {
    SessionRegistry::instance().reportDecoderFaults();
  } catch (...) {
  }
  if (commandName == nullptr || plotCommandBit(commandName) == 0) return;
  try {
    onPlotCommandCancelled(commandName);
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

void MrSIDViewportReactor::beginSave(AcDbDatabase* database, const ACHAR* /*intendedName*/) {
  try {
    cleanupPlotImagesBeforeSave(database);
  } catch (...) {
  }
  try {
    SessionRegistry::instance().showHostImagesOf(database);
  } catch (...) {
  }
}

void MrSIDViewportReactor::saveComplete(AcDbDatabase* /*database*/, const ACHAR* /*actualName*/) {
  try {
    requestRefresh();  // the next sweep hides the images again
  } catch (...) {
  }
}

void MrSIDViewportReactor::abortSave(AcDbDatabase* /*database*/) {
  try {
    requestRefresh();
  } catch (...) {
  }
}
