/*
 * Moves the plot state's flags as plot-type commands and plot jobs start and end, and reaches the
 * deep-zoom sessions only through the callbacks in PlotSessions. A start can push the command into
 * the foreground by clearing its "BACKGROUNDPLOT" bit; both ways of finishing put the saved value
 * back. Clean-up waits until neither a command nor a job is running, and a continuing publish
 * defers it to markPlotEnded.
 */
#include "plot/plot_detection.h"

#include "plot/plot_commands.h"
#include "plot/plot_state.h"

#include "acedads.h"
#include "adscodes.h"
#include "adsdef.h"

#include <windows.h>

namespace {

constexpr const wchar_t* kBackgroundPlot = L"BACKGROUNDPLOT";

// The value of "BACKGROUNDPLOT"; false when it cannot be read.
bool readBackgroundPlot(int& value) {
  resbuf result{};
  // The type is checked before the value is read, because resval is a union and rint is meaningful
  // only for RTSHORT.
  if (acedGetVar(kBackgroundPlot, &result) != RTNORM || result.restype != RTSHORT) return false;
  value = result.resval.rint;
  return true;
}

int writeBackgroundPlot(int value) {
  resbuf setting{};
  setting.restype = RTSHORT;
  setting.resval.rint = static_cast<short>(value);
  return acedSetVar(kBackgroundPlot, &setting);
}

// Calling an empty std::function throws, so it is tested first.
bool haveSessions(const PlotSessions& sessions) { return sessions.hasSessions && sessions.hasSessions(); }

void showHostImages(const PlotSessions& sessions) {
  if (sessions.showHostImagesNow) sessions.showHostImagesNow();
}

}  // namespace

void onPlotCommandWillStart(const wchar_t* globalName, const PlotSessions& sessions) {
  const int bit = plotCommandBit(globalName);
  if (bit == 0) return;
  PlotState& state = plotState();
  // The condition below runs left to right, so the value is saved only after the write succeeded:
  // PUBLISH at 3 writes 1 and saves 3.
  int value = 0;
  // Deep zoom needs the plot in the foreground, where the page notifications
  // reach the plug-in; without sessions there is nothing to render.
  if (state.savedBackgroundPlot < 0 && haveSessions(sessions) && readBackgroundPlot(value) && (value & bit) != 0 &&
      writeBackgroundPlot(value & ~bit) == RTNORM)
    state.savedBackgroundPlot = value;
  markPlotCommandStarted(sessions);
}

void onPlotCommandEnded(const wchar_t* globalName) {
  if (plotCommandBit(globalName) == 0) return;
  int value = 0;
  // Worked out before the restore, which could set bit 2 again: once 3 has become 1 for PUBLISH,
  // this reads 1 and gives false.
  const bool publishContinues =
      isBackgroundPublishCommand(globalName) && readBackgroundPlot(value) && (value & 2) != 0;
  endPlotCommand(publishContinues);
  restoreBackgroundPlot();
}

void onPlotCommandCancelled(const wchar_t* globalName) {
  if (plotCommandBit(globalName) == 0) return;
  // The restore may come first here, since a cancelled command never counts as a continuing
  // publish and the changed value is not read again.
  restoreBackgroundPlot();
  endPlotCommand(false);
}

void markPlotStarted(const PlotSessions& sessions) {
  plotState().plotInProgress = true;
  showHostImages(sessions);
}

void markPlotCommandStarted(const PlotSessions& sessions) {
  plotState().plotCommandActive = true;
  showHostImages(sessions);
  plotState().plotRenderArmed = true;
}

void markPlotEnded() {
  PlotState& state = plotState();
  const bool commandActive = state.plotCommandActive;
  state.plotInProgress = false;
  state.backgroundPublishPending = false;
  if (!commandActive) cleanupPlotImages();
}

void endPlotCommand(bool publishContinues) {
  PlotState& state = plotState();
  state.plotRenderArmed = false;
  state.plotCommandActive = false;
  if (state.plotInProgress) return;  // the plot job's end cleans up
  if (publishContinues) {
    state.backgroundPublishPending = true;
    state.backgroundPublishSince = GetTickCount64();
  } else {
    state.backgroundPublishPending = false;
    cleanupPlotImages();
  }
}

void restoreBackgroundPlot() {
  PlotState& state = plotState();
  // Negative means nothing is saved, so a repeated call writes nothing.
  if (state.savedBackgroundPlot < 0) return;
  writeBackgroundPlot(state.savedBackgroundPlot);
  state.savedBackgroundPlot = -1;
}
