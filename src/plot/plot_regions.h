// Plot regions and plot requests: which rectangles of the drawing a plot
// page shows, at how many output pixels per drawing unit, and which source
// pixels of one image each region asks for at which magnification, within
// the page's pixel budget. Pure computations; no host calls.
//
// Thread safety: free functions on values; the records are plain values.
#pragma once

#include "session/view_geometry.h"

#include "gept2d.h"
#include "gept3d.h"
#include "gevec3d.h"

#include <cstdint>
#include <vector>

// Output pixels per inch of paper.
inline constexpr double kPlotDotsPerInch = 1200;
// Inches per millimetre: paper sizes and metric scales are in millimetres.
inline constexpr double kInchesPerMillimetre = 0.03937007874015748;
// Output pixels one image may carry on one page, all its requests together.
inline constexpr double kPlotPixelBudget = 1.6e9;
// Longer side, in output pixels, of the request for what the screen last showed.
inline constexpr double kPlotFallbackLongSide = 8192;
// Output pixels at least across the longer side of a plot scaled to fit.
inline constexpr double kFittedPlotMinimumPixels = 57600;

// One rectangle of the drawing that the page shows.
struct PlotRegion {
  double minX = 0;           // left edge, drawing units
  double minY = 0;           // bottom edge
  double maxX = 0;           // right edge
  double maxY = 0;           // top edge
  double pixelsPerUnit = 0;  // output pixels per drawing unit, > 0
};

// What one image is to deliver for one region.
struct PlotRequest {
  PixelRect rect;            // the source pixels the region covers
  double magnification = 1;  // output pixels per source pixel, in (0, 1]
};

// Where an image lies in the drawing and how many pixels it has.
struct PlotImagePlacement {
  AcGePoint3d origin;        // lower-left corner
  AcGeVector3d u;            // along the width, to the lower-right corner
  AcGeVector3d v;            // up the height, to the upper-left corner
  std::int32_t width = 0;    // source pixels across
  std::int32_t height = 0;   // source pixels down
};

// The paper a plot scaled to fit is laid on, as its settings report it.
struct PlotPaper {
  double widthMm = 0;        // paper width
  double heightMm = 0;       // paper height
  double leftMm = 0;         // margins
  double bottomMm = 0;
  double rightMm = 0;
  double topMm = 0;
  bool quarterTurn = false;  // rotated by 90 or 270 degrees
};

// Paper inches per drawing unit of a fixed scale `ratio` (paper units per
// drawing unit) in inches or millimetres; 0 when ratio is not > 0.
double paperInchesPerUnit(double ratio, bool inches);

// The region a floating viewport shows, at `paperInchesPerUnit` of the
// layout: centred on the viewport's model centre, a square that covers the
// view when it is twisted. False when the viewport does not qualify (number
// 1, no width, height or view height).
bool viewportPlotRegion(const FloatingViewport& viewport, double paperInchesPerUnit, PlotRegion& out);

// Output pixels per drawing unit that fit a width x height area onto the
// printable part of `paper`; 0 when either has no size.
double fittedPixelsPerUnit(const PlotPaper& paper, double width, double height);

// The region of a model-tab area: at a fixed scale (`paperInchesPerUnit`
// > 0) its pixels per unit, else the fitted pixels per unit raised to
// kFittedPlotMinimumPixels across the area's longer side. False for an area
// without size or a region of no pixels.
bool modelPlotRegion(const ViewRect& area, double paperInchesPerUnit, double fittedPixelsPerUnit, PlotRegion& out);

// The requests of one image for a page: one per region that meets it,
// never above full resolution. A page that yielded no region at all asks,
// when the screen showed the image (`hasView`), for `lastVisible` at up to
// kPlotFallbackLongSide pixels a side; a page whose regions all miss the
// image asks nothing. When the requests together exceed kPlotPixelBudget
// output pixels, every magnification is scaled by one factor to meet it.
std::vector<PlotRequest> planPlotRequests(const PlotImagePlacement& image, const std::vector<PlotRegion>& regions,
                                          bool hasView, const PixelRect& lastVisible);

// Output pixels the requests deliver together.
double plotOutputPixels(const std::vector<PlotRequest>& requests);
