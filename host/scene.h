// Drawing the contents of a drawing: the screen the user sees and plot pages.
// Reads the drawing through the SDK (objects opened for read and closed
// again) and draws with the pure functions of render/.
// Thread-safety: main thread only.
#pragma once

#include "dbid.h"
#include "render/canvas.h"
#include "render/view_transform.h"

#include <string>
#include <vector>

class AcDbDatabase;

namespace host {

enum class Medium {
  kScreen,  // frames drawn for settings 1, 2 and 3; transients drawn
  kPlot,    // frames drawn for settings 1 and 2 only; no transients
};

// Whether image frames are drawn for an image-frame setting, and whether above the image.
bool framesDrawn(int imageFrameSetting, Medium medium);
bool frameAboveImage(int imageFrameSetting);

// Backgrounds and lines of the host's display.
inline constexpr render::Rgb kModelBackground{33, 40, 48};  // the model tab
inline constexpr render::Rgb kPaperOutside{128, 128, 128};  // around a layout's sheet
inline constexpr render::Rgb kPaper{255, 255, 255};         // the sheet and plot pages
inline constexpr render::Rgb kModelFrame{255, 255, 255};    // image frames on the model background
inline constexpr render::Rgb kPaperLine{0, 0, 0};           // frames and viewport borders on paper

// The screen of the database's current space, `width` x `height` pixels:
// raster images of the space, a layout's floating viewports with model space
// inside, then the transients of each viewport.
render::Canvas renderScreen(AcDbDatabase* database, int width, int height);

// A raster image whose pixels a plot page drew. Thread-safety: a plain value.
struct PageImage {
  std::wstring file;          // the file name of its definition, without folders
  int width, height;          // pixels of the definition's host copy
  double unitsWide, unitsHigh;  // its size in drawing units
};

// Draws the layout's contents onto a plot page (already filled with paper)
// through `transform`: the layout's raster images and, for a paper layout,
// its floating viewports with model space inside. No transients. Appends
// each image whose pixels it drew (once per viewport) to `drawn` when given.
void renderLayoutOnPage(render::Canvas& page, AcDbDatabase* database, AcDbObjectId layoutId,
                        const render::ViewTransform& transform, std::vector<PageImage>* drawn = nullptr);

}  // namespace host
