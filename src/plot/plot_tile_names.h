// The names of plot tile bitmaps in the temporary folder:
// "<folder>MrSIDPlot_<process id>_<n>.bmp", n a running number that never
// repeats while the plug-in is loaded. A name whose file exists already is
// passed over, never touched; bitmaps that earlier processes left behind are
// removed the first time the folder is used.
//
// Thread safety: a PlotTileNamer is immutable once made and may name tiles
// from several threads at once; the running number is one atomic counter.
#pragma once

#include "plot/plot_tiling.h"

#include <string>

class PlotTileNamer {
 public:
  // The namer of this process's temporary folder; without a folder it names nothing.
  static PlotTileNamer forTemporaryFolder();
  PlotTileNamer(std::wstring folder, unsigned long processId);

  // Gives `tile` the next free name and its number. False, with no path and
  // the number the counter holds, when the folder is missing, the name does
  // not fit a path, or every name tried is taken.
  bool nameTile(PlotTile& tile) const;

 private:
  std::wstring m_folder;         // the temporary folder, ending in a separator; empty when there is none
  unsigned long m_processId = 0;  // this process's id, in every name
};

// Deletes from `folder` the tile bitmaps of processes that no longer run.
// Files of running processes, and every other file, are left alone.
void removeStalePlotBitmaps(const std::wstring& folder, unsigned long currentProcessId);

// The process id in a tile bitmap's file name "MrSIDPlot_<id>_<n>.bmp";
// false for any other name.
bool plotBitmapProcessId(const std::wstring& fileName, unsigned long& processId);
