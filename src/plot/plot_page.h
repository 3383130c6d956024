// The plot page renderer: at each page's start, the regions of the drawing
// the page shows, one request per region for every deep-zoom image of the
// plotted drawing, handed to the plot tiles, and the drawing's image frames
// kept off the page while temporary images exist.
//
// Thread safety: main thread only; the decoding threads of the plot tiles
// have ended when renderSessionsForPlot returns.
#pragma once

#include "plot/plot_regions.h"

#include "acdocman.h"
#include "dbid.h"
#include "dblayout.h"
#include "dbmain.h"
#include "dbplotsettings.h"

#include <vector>

class AcApDocument;
class AcDbLayout;
class AcDbPlotSettings;

// A plot page starts (the plot reactor's beginPage): renders the page's
// images as temporary plot images, inside a write lock of the current
// document. Nothing happens unless page rendering is armed, sessions exist
// and `layoutId` belongs to the current document. `settings` may be null
// (the layout's own apply). Never throws.
void renderPlotPage(AcDbObjectId layoutId, const AcDbPlotSettings* settings) noexcept;

// Appends the regions `layout` shows when plotted with `settings`: one per
// floating viewport of a paper layout, at most one in the model tab by the
// settings' plot type.
void collectPlotRegions(const AcDbLayout& layout, const AcDbPlotSettings& settings, std::vector<PlotRegion>& out);

// Builds and renders the requests of every deep-zoom session of `document`'s
// drawing for `regions`; a faded image whose tiles cover all the page shows
// of it is hidden for the page (hideFadedSourceImage). Then switches the image frames to "shown, not
// plotted" while temporary images exist. The caller holds the document's
// write lock.
void renderSessionsForPlot(AcApDocument& document, const std::vector<PlotRegion>& regions);

// Hides the raster image `entityId` for the page when it is faded and
// shown, listing it in the plot state, whose clean-up shows it again. The
// caller holds the drawing's write lock.
void hideFadedSourceImage(AcDbObjectId entityId);

// Sets the drawing's image frames to "shown, not plotted" when they are
// plotted now, remembering the setting in the plot state; nothing when a
// setting is remembered already. The caller holds the drawing's write lock.
void keepImageFramesOffPage(AcDbDatabase* database);
