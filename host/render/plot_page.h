// The geometry of a plot page: its size in pixels and where the plotted
// area lands on it. Pure functions.
#pragma once

#include "view_transform.h"

#include <optional>

namespace render {

// What a plot asks for. Thread-safety: a plain value.
struct PageRequest {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;  // the plotted area in drawing units
  bool fit = true;                                // scale the area to fill the paper
  double paperUnits = 1;                          // fixed scale: this many paper units ...
  double drawingUnits = 1;                        // ... show this many drawing units
  bool inches = false;                            // paper units are inches, else millimetres
  double paperWidthMm = 297;                      // paper width
  double paperHeightMm = 210;                     // paper height
  int dpi = 100;                                  // page pixels per inch
};

// A page ready to draw on. Thread-safety: a plain value.
struct PageGeometry {
  int width = 0;              // page pixels across
  int height = 0;             // page pixels down
  double pixelsPerUnit = 0;   // page pixels per drawing unit
  ViewTransform transform;    // drawing to page pixels; the area's centre at the page's centre
};

// Largest page side, in pixels, that the host plots.
constexpr int kMaxPageSide = 20000;

// The page of a request; none for an area of no size, a scale or paper
// size that is not positive, a resolution outside 1..2400 or a page side
// beyond kMaxPageSide.
std::optional<PageGeometry> pageGeometry(const PageRequest& request);

}  // namespace render
