/*
 * Follows plot-type commands and plot jobs through flags in the shared plot state. A command's
 * start may save "BACKGROUNDPLOT" and clear its bit, then has the sessions show their host images
 * and arms plot rendering; its end lowers the flags and writes the saved value back. A job may end
 * before or after its command, so the temporary images are cleaned up by whichever ends last, and
 * later still when a publish continues in the background.
 */
#include "plot/plot_commands.h"

#include "arx/sysvars.h"
#include "os/tick_count.h"
#include "plot/plot_cleanup.h"
#include "plot/plot_state.h"
#include "plugin/host_scope.h"
#include "session/session_registry.h"
#include "tiles/deep_zoom_renderer.h"

#include <cwctype>
#include <string_view>

namespace {

struct PlotCommand {
  const wchar_t* name;  // global command name
  int bit;              // its "BACKGROUNDPLOT" bit
};

// Names are listed without a hyphen, since plotCommandBit strips one before comparing. A name not
// in the table yields 0, and the command handlers then leave the plot state alone.
constexpr PlotCommand kPlotCommands[] = {
    {L"PLOT", 1},       {L"PUBLISH", 2},    {L"PREVIEW", 1},      {L"EXPORTPDF", 2},         {L"EXPORTDWF", 2},
    {L"EXPORTDWFX", 2}, {L"EXPORTLAYOUT", 1}, {L"PUBLISHCOLLECTION", 2}, {L"QUICKPUBLISH", 2},
};

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// Only one hyphen goes: "-PLOT" matches as "PLOT", "--PLOT" does not match. The view points into
// `name`, which must not be null and must outlive it.
std::wstring_view withoutDash(const ACHAR* name) {
  std::wstring_view view(name);
  if (!view.empty() && view.front() == L'-') view.remove_prefix(1);
  return view;
}

void writeBackgroundPlot(int value) {
  resbuf buffer{};
  buffer.restype = RTSHORT;
  buffer.resval.rint = static_cast<short>(value);
  acedSetVar(L"BACKGROUNDPLOT", &buffer);
}

void showHostImagesForPlot() {
  SessionRegistry::instance().forEachSession([](DeepZoomSession& s) { s.renderer->showHostImageNow(); });
}

}  // namespace

int plotCommandBit(const ACHAR* name) {
  if (name == nullptr) return 0;
  const std::wstring_view command = withoutDash(name);
  for (const PlotCommand& entry : kPlotCommands)
    if (equalsIgnoringCase(command, entry.name)) return entry.bit;
  return 0;
}

bool isPlotTypeCommand(const ACHAR* name) { return plotCommandBit(name) != 0; }

void onPlotCommandWillStart(const ACHAR* name) {
  const int bit = plotCommandBit(name);
  if (bit == 0) return;
  PlotState& state = plotState();
  // A negative saved value means nothing is saved. Without this test a second start could replace
  // the original value with the already changed one.
  if (state.savedBackgroundPlot < 0 && SessionRegistry::instance().hasSessions()) {
    int value = 0;
    if (readIntegerVariable(L"BACKGROUNDPLOT", value) && (value & bit) != 0) {
      resbuf buffer{};
      buffer.restype = RTSHORT;
      buffer.resval.rint = static_cast<short>(value & ~bit);
      // With the variable at 3, PLOT (bit 1) writes 2 and PUBLISH (bit 2) writes 1; the 3 is kept
      // for the restore only if the write succeeds.
      if (acedSetVar(L"BACKGROUNDPLOT", &buffer) == RTNORM) state.savedBackgroundPlot = value;
    }
  }
  markPlotCommandStarted();
}

void onPlotCommandEnded(const ACHAR* name) {
  if (!isPlotTypeCommand(name)) return;
  const std::wstring_view command(name);
  bool publishContinues = false;
  if (command.empty() || command.front() != L'-') {
    if (equalsIgnoringCase(command, L"PUBLISH") || equalsIgnoringCase(command, L"PUBLISHCOLLECTION") ||
        equalsIgnoringCase(command, L"QUICKPUBLISH")) {
      int value = 0;
      // Must be read before restoreBackgroundPlot: with the old value back, a publish that ran in
      // the foreground would look as if it continued, and its clean-up would be put off.
      publishContinues = readIntegerVariable(L"BACKGROUNDPLOT", value) && (value & 2) != 0;
    }
  }
  endPlotCommand(publishContinues);
  restoreBackgroundPlot();
}

void markPlotStarted() {
  plotState().plotInProgress = true;
  showHostImagesForPlot();
}

void markPlotCommandStarted() {
  PlotState& state = plotState();
  state.plotCommandActive = true;
  showHostImagesForPlot();
  state.plotRenderArmed = true;
}

void markPlotEnded() {
  PlotState& state = plotState();
  const bool commandActive = state.plotCommandActive;
  state.plotInProgress = false;
  state.backgroundPublishPending = false;
  // While the command is still active, its endPlotCommand does the clean-up.
  if (!commandActive) cleanupPlotImages();
}

void endPlotCommand(bool publishContinues) {
  PlotState& state = plotState();
  state.plotRenderArmed = false;
  state.plotCommandActive = false;
  if (state.plotInProgress) return;  // the end of the plot job cleans up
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
  if (state.savedBackgroundPlot < 0) return;
  writeBackgroundPlot(state.savedBackgroundPlot);
  state.savedBackgroundPlot = -1;
}
