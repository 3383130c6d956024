// Plot detection: the plot-type command notifications and the plot job's
// start and end move the plot state's flags, switch "BACKGROUNDPLOT" for the
// run and back, and clean up the temporary plot images.
//
// Thread safety: main thread only, like the plot state.
#pragma once

#include "dbmain.h"

#include <functional>

class AcDbDatabase;

// What plot detection needs of the deep-zoom sessions, supplied by their
// owner. An empty function counts as "no sessions" and "nothing to show".
struct PlotSessions {
  std::function<bool()> hasSessions;        // any deep-zoom session exists
  std::function<void()> showHostImagesNow;  // every session with a renderer shows its host image now, in key order
};

// From the editor reactor's command notifications, with the command's global name.
// A plot-type command starting: clears its "BACKGROUNDPLOT" bit for the run
// (when set, while sessions exist and nothing is saved yet), then
// markPlotCommandStarted. Other commands change nothing.
void onPlotCommandWillStart(const wchar_t* globalName, const PlotSessions& sessions);
// A plot-type command ended: endPlotCommand (publishing continues only for
// a publish without "-" while "BACKGROUNDPLOT" has bit 2), then restoreBackgroundPlot.
void onPlotCommandEnded(const wchar_t* globalName);
// A plot-type command cancelled or failed: restoreBackgroundPlot, then endPlotCommand(false).
void onPlotCommandCancelled(const wchar_t* globalName);

// The plot job started (the plot reactor's beginPlot): plotInProgress, host images shown.
void markPlotStarted(const PlotSessions& sessions);
// A plot-type command started: plotCommandActive, host images shown, then plotRenderArmed.
void markPlotCommandStarted(const PlotSessions& sessions);
// The plot job ended (endPlot): flags down; cleans up unless a plot command is still active.
void markPlotEnded();
// A plot-type command ended: flags down; cleans up unless the plot job or a
// background publish goes on.
void endPlotCommand(bool publishContinues);
// Writes back the "BACKGROUNDPLOT" value saved at a command's start, if any.
void restoreBackgroundPlot();

// Removes the temporary plot images and restores the image frame, inside a
// write lock of their document; a refused lock leaves everything for a later
// call. Without a document only the bitmap files are deleted.
void cleanupPlotImages();
// What a refused lock left (temporary images, a changed image-frame
// setting) is tried again at the end of every command while no plot runs.
void retryPlotCleanup();
// Before `database` is saved: what a refused lock left in it is removed, under
// a lock of our own or, refused again, under the save command's own lock, so
// that no temporary image and no changed frame setting reaches the file.
void cleanupPlotImagesBeforeSave(AcDbDatabase* database);
// The unload's clean-up: cleanupPlotImages, and when its lock is refused
// while the drawing is writable under a lock already held (the unload runs
// inside a command that locked it), the same removal under that lock.
void cleanupPlotImagesAtUnload();
// Erases the temporary definitions and entities and deletes their files;
// the caller holds the document's write lock.
void removeTemporaryPlotImages();
// Writes the saved image-frame setting back into `database`, if one is saved;
// the caller holds the document's write lock.
void restoreImageFrame(AcDbDatabase* database);
// Deletes every temporary bitmap file and empties the list; touches no database.
void deleteTemporaryPlotFiles();
// Any temporary plot image is listed.
bool hasTemporaryPlotImages();
// The database of the first listed image's definition; null when none is listed.
AcDbDatabase* temporaryPlotDatabase();
