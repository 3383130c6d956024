// The host's views and spaces: the screen, the current viewport's view,
// layouts, model and paper space. Used by the simulated host and tests;
// never by the plug-in. Changing a view notifies the editor's viewChanged.
// Thread-safety: main thread only.
#pragma once

#include "dbmain.h"
#include "gept2d.h"
#include "gept3d.h"

#include <string>

namespace arx_host {

// A view of a space: its centre and height in that space's units. Its width
// follows from the proportions of the screen or viewport showing it.
struct View {
  AcGePoint2d center{6, 4.5};  // centre of the view
  double height = 9;           // height shown, in drawing units
};

struct ScreenSize {
  int width = 1024;  // pixels
  int height = 768;  // pixels
};
void setScreenSize(ScreenSize size);
ScreenSize screenSize();

// The view of the database's current viewport: the model view, the current
// layout's paper view, or the model view of the active floating viewport.
View currentView(const AcDbDatabase* database);
// The current paper layout's own view (what the screen shows of the sheet),
// whether paper space or a floating viewport is active.
View paperView(const AcDbDatabase* database);
// Pixel width and height of the current viewport.
AcGeVector2d currentViewportPixels(const AcDbDatabase* database);
// Changes that view and notifies viewChanged. False for a height <= 0.
bool setCurrentView(AcDbDatabase* database, const View& view);

// CVPORT: 2 in model space (TILEMODE 1); in a layout 1 while paper space is
// active, else the active floating viewport's number.
int currentViewportNumber(const AcDbDatabase* database);
// The current layout ("Model" while TILEMODE is 1) and its name.
AcDbObjectId currentLayoutId(const AcDbDatabase* database);
std::wstring currentLayoutName(const AcDbDatabase* database);
// The block of the current paper layout (the last one shown while TILEMODE is 1).
AcDbObjectId currentLayoutBlockId(const AcDbDatabase* database);
// The floating viewport active in the current layout (MSPACE), or null.
AcDbObjectId activeViewportId(const AcDbDatabase* database);

// Makes the paper layout `name` current (TILEMODE 0, paper space active),
// creating it with its block and paper-space viewport when asked to.
// eKeyNotFound when absent and not to be created.
Acad::ErrorStatus setLayout(AcDbDatabase* database, const std::wstring& name, bool create);
// Back to the model tab (TILEMODE 1).
Acad::ErrorStatus setModel(AcDbDatabase* database);
// In a layout: makes a floating viewport active (the first when `viewport`
// is null), or paper space. eNotApplicable in the model tab or without one.
Acad::ErrorStatus setModelSpaceViewport(AcDbDatabase* database, AcDbObjectId viewport = AcDbObjectId::kNull);
Acad::ErrorStatus setPaperSpace(AcDbDatabase* database);
// Adds a floating viewport over the paper rectangle to the current layout,
// showing the model extents (or limits) fitted. eNotApplicable in the model tab.
Acad::ErrorStatus addFloatingViewport(AcDbDatabase* database, const AcGePoint2d& corner1, const AcGePoint2d& corner2,
                                      AcDbObjectId& viewportId);

}  // namespace arx_host
