#include "session/viewport_reactor.h"

#include "plot/plot_commands.h"
#include "plot/plot_detection.h"
#include "session/refresh_timer.h"
#include "session/session_registry.h"
#include "session/view_commands.h"

#include "acdocman.h"
#include "adesk.h"
#include "dbmain.h"

// Every notification contains what escapes it: the host never sees an
// exception, and the refresh that failed is dropped quietly.

namespace {

// The drawing the user works in, or null.
AcDbDatabase* currentDatabase() {
  AcApDocManager* const manager = acDocManagerPtr();
  AcApDocument* const document = manager != nullptr ? manager->curDocument() : nullptr;
  return document != nullptr ? document->database() : nullptr;
}

bool isUserCommand(const ACHAR* commandName) { return commandName != nullptr && !changesViewOnly(commandName); }

// A command that may have changed what the host shows of an image (a layer,
// its visibility, its display or clip) ends: the images are looked at again.
void userCommandEnded(const ACHAR* commandName) {
  if (!isUserCommand(commandName)) return;
  SessionRegistry::instance().userCommandEnded();
  requestViewRefresh();
}

}  // namespace

void MrSIDViewportReactor::commandWillStart(const ACHAR* commandName) {
  try {
    if (isUserCommand(commandName)) SessionRegistry::instance().userCommandStarted(currentDatabase());
  } catch (...) {
  }
  try {
    if (commandName != nullptr) onPlotCommandWillStart(commandName, registryPlotSessions());
  } catch (...) {
  }
}

void MrSIDViewportReactor::commandEnded(const ACHAR* commandName) {
  try {
    userCommandEnded(commandName);
  } catch (...) {
  }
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
  try {
    userCommandEnded(commandName);
  } catch (...) {
  }
  if (commandName == nullptr || plotCommandBit(commandName) == 0) {
    try {
      requestRefresh();  // the images shown for it are hidden again
    } catch (...) {
    }
    return;
  }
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
