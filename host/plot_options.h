// Reading the arguments of PLOT, -PLOT and PUBLISH. Pure functions.
//
//   file.png [EXTENTS | LIMITS | DISPLAY | LAYOUT | WINDOW x1,y1 x2,y2]
//            [SCALE n:m | FIT] [PAPER w,h [MM | IN]] [UNITS MM | IN] [DPI n]
//            [SHEETS layout ...]
#pragma once

#include "gept2d.h"
#include "gept3d.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class PlotArea {
  kDefault,  // the display in the model tab, the sheet in a layout
  kExtents,
  kLimits,
  kDisplay,
  kLayout,
  kWindow,
};

// What a plot command asked for; unset options take the layout's settings.
// Thread-safety: a plain value.
struct PlotOptions {
  std::wstring path;                        // the page's PNG file
  PlotArea area = PlotArea::kDefault;       // what is plotted
  AcGePoint2d windowMin, windowMax;         // the window, corners sorted, for kWindow
  std::optional<bool> fit;                  // true: fit; false: the scale below
  double paperUnits = 1;                    // fixed scale n (paper units) ...
  double drawingUnits = 1;                  // ... per m drawing units
  std::optional<AcGePoint2d> paperSizeMm;   // paper width and height in millimetres
  std::optional<bool> inches;               // paper units are inches (else millimetres)
  int dpi = 100;                            // page pixels per inch
  std::vector<std::wstring> sheets;         // layouts to publish, one page each; empty: the current one
};

// Reads the words after the command name. None, with a reason, for a
// missing file, an unknown word, a bad number or a window of no area.
// The page file of one sheet of a publish: "dir/page.png" and "Layout1"
// give "dir/page-Layout1.png" (the sheet's name after the file's stem).
std::wstring sheetPath(const std::wstring& path, const std::wstring& layoutName);

// Upper case, for names compared without regard to case.
std::wstring upperCase(std::wstring text);

std::optional<PlotOptions> parsePlotOptions(const std::vector<std::wstring>& words, std::wstring& error);

}  // namespace host
