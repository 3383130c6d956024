// View geometry: what part of the drawing the user sees, at which scale, and
// which source pixels of an image that is.
//
// queryCurrentView reads the host's system variables and, in a layout whose
// paper space is active, the layout's floating viewports; every other
// function here is pure and touches no host state.
//
// Thread safety: queryCurrentView, readFloatingViewports and
// paperSpaceViewportActive belong to the host's main thread; the pure
// functions may run on any thread.
#pragma once

#include "tiles/drawing_box.h"

#include "gept2d.h"
#include "gept3d.h"
#include "gevec3d.h"

#include <cstdint>
#include <vector>

// The visible rectangle of the drawing plane, in drawing units of the
// current space, axis-aligned.
using ViewRect = DrawingBox;

// A rectangle of an image's plane: drawing-unit distances from the image's
// insertion point along its unit width (U) and unit height (V) directions;
// V runs from the image's bottom edge towards its top edge.
struct PlaneRect {
  double minU = 0;  // smallest U of the visible part
  double minV = 0;  // smallest V
  double maxU = 0;  // largest U
  double maxV = 0;  // largest V
};

// A rectangle of source pixels: rows count down from the image's top row,
// columns from its left column.
struct PixelRect {
  std::int32_t x = 0;       // first column
  std::int32_t y = 0;       // first row
  std::int32_t width = 0;   // columns, >= 1 when valid
  std::int32_t height = 0;  // rows, >= 1 when valid
};

// A floating viewport of a layout as the view search needs it.
struct FloatingViewport {
  int number = 0;             // the host's viewport number (> 1 for floating viewports)
  double centerX = 0;         // paper-space centre, x
  double centerY = 0;         // paper-space centre, y
  double width = 0;           // paper-space width
  double height = 0;          // paper-space height
  double viewHeight = 0;      // model units shown from bottom to top
  double modelCenterX = 0;    // model point at its centre: view centre plus target, x
  double modelCenterY = 0;    // the same, y
  double twistAngle = 0;      // view twist in radians
};

// What a floating viewport shows of model space, seen through the screen.
struct ViewportWindow {
  ViewRect window;            // model-space rectangle to draw for
  double pixelsPerUnit = 0;   // screen pixels per model unit
  double overlapArea = 0;     // paper area the viewport shares with the screen
};

// One view of model space on screen: the model tab's, or a floating
// viewport's in a layout.
struct ScreenView {
  int viewport = 0;           // the floating viewport's number; 0 in the model tab
  ViewRect window;            // model-space rectangle it shows
  double pixelsPerUnit = 0;   // screen pixels per model unit
  bool clipped = false;       // `window` is the viewport's interior: what is drawn must stay inside it
};

// The screen rectangle of a view centred on (centerX, centerY), viewHeight
// drawing units high, on a screenWidth x screenHeight pixel viewport.
// False, with both outputs unchanged, unless all three sizes are positive
// and every value is finite.
bool screenViewRect(double centerX, double centerY, double viewHeight, double screenWidth, double screenHeight,
                    ViewRect& rect, double& pixelsPerUnit);

// The model window of one floating viewport seen through the paper-space
// screen rectangle `screen` (at `screenPixelsPerUnit`). False when the
// viewport does not qualify (number 1 or below, no width, height or view
// height) or does not overlap the screen.
bool floatingViewportWindow(const FloatingViewport& viewport, const ViewRect& screen, double screenPixelsPerUnit,
                            ViewportWindow& out);

// Looks through the viewport that overlaps `screen` most (of equal overlaps,
// the first in `viewports`): replaces rect and pixelsPerUnit by its window
// and returns true; false, leaving them unchanged, when none qualifies.
bool lookThroughFloatingViewports(const std::vector<FloatingViewport>& viewports, ViewRect& rect,
                                  double& pixelsPerUnit);

// What a floating viewport shows of model space inside its border, seen
// through the paper-space rectangle `screen` at `screenPixelsPerUnit`: its
// paper rectangle shrunk by the one screen pixel its border takes on each
// side, cut to the screen and mapped into model space, `clipped`. A twisted
// viewport gives the square that holds it whole, not clipped. False when the
// viewport does not qualify (as floatingViewportWindow) or nothing of its
// interior is on screen.
bool floatingViewportInterior(const FloatingViewport& viewport, const ViewRect& screen, double screenPixelsPerUnit,
                              ScreenView& out);

// True in a layout whose paper-space viewport is the active one: "TILEMODE"
// reads 0 and "CVPORT" reads 1. Failed reads give false.
bool paperSpaceViewportActive();

// The viewports numbered above 1 in the working database's current space,
// in the space's entity order. Entities that cannot be opened are skipped;
// no working database, or a space that cannot be opened, gives none.
std::vector<FloatingViewport> readFloatingViewports();

// The floating viewports of the layout on screen while one of them is active
// (the current space is then model space): the viewports numbered above 1 in
// every block but model space, which only the shown layout's carry.
std::vector<FloatingViewport> readActiveLayoutViewports();

// The visible drawing rectangle and screen pixels per drawing unit. In a
// layout with paper space active, the model window of the floating viewport
// that overlaps the screen most. False, with both outputs unchanged, when
// "VIEWCTR", "VIEWSIZE" or "SCREENSIZE" cannot be read or are not positive.
bool queryCurrentView(ViewRect& rect, double& pixelsPerUnit);

// Every view of model space on the screen: in the model tab the screen's;
// in a layout each floating viewport's interior that is on screen, whether
// paper space or one of the viewports is active (the others are then taken
// as wholly on screen). Empty in a layout where no floating viewport shows
// anything; false, with `views` unchanged, when the view cannot be read (as
// queryCurrentView).
bool queryScreenViews(std::vector<ScreenView>& views);

// The plane rectangle that covers the drawing rectangle minX..maxX x
// minY..maxY on the plane of an image placed on the parallelogram origin,
// origin + u, origin + v: a point origin + a u + b v lies at U = a |u|,
// V = b |v|, so a sheared or mirrored image maps as exactly as a rectangular
// one. NaN everywhere when u and v span no area.
PlaneRect projectOntoImagePlane(double minX, double minY, double maxX, double maxY, const AcGePoint3d& origin,
                                const AcGeVector3d& u, const AcGeVector3d& v);

// The whole source pixels of an imageWidth x imageHeight image that lies on
// [originU, originU + widthUnits] x [originV, originV + heightUnits] of the
// plane and are visible through `visible`. False, with `out` unchanged,
// when no pixel is visible or the input is invalid (non-positive or
// non-finite sizes, a non-finite origin, a NaN in `visible`).
bool computeVisiblePixelRect(const PlaneRect& visible, double originU, double originV, double widthUnits,
                             double heightUnits, std::int32_t imageWidth, std::int32_t imageHeight, PixelRect& out);
