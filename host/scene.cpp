#include "scene.h"

#include "dbmain.h"
#include "dbdict.h"
#include "arx/host_images.h"
#include "arx/host_transients.h"
#include "arx/host_views.h"
#include "dblayout.h"
#include "imgent.h"
#include "imgdef.h"
#include "imgvars.h"
#include "dbsymtb.h"
#include "dbents.h"
#include "render/draw_picture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace host {

namespace {

// How one space is drawn. Thread-safety: a plain value.
struct SpaceStyle {
  Medium medium;          // screen or plot
  int frameSetting;       // the drawing's image-frame setting
  render::Rgb frame;      // colour of image frames
  bool floatingViewports; // draw floating viewports found in the block
  std::vector<PageImage>* drawn;  // images whose pixels were drawn, or null when not asked
};

// A floating viewport found in a layout block. Thread-safety: a plain value.
struct FloatingViewport {
  int number;                    // its number (-1 while its layout is not current)
  double centerX, centerY;       // paper centre
  double width, height;          // paper size
  double viewX, viewY;           // model point at its centre
  double viewHeight;             // model units shown from bottom to top
};

// A raster image as the host shows it. Thread-safety: a plain value.
struct ImageToDraw {
  std::shared_ptr<const arx_host::HostImage> pixels;  // the definition's host copy; null while unloaded
  render::Placement placement;                        // where it lies
  bool showPixels;                                    // the image (not just its frame) is drawn
  bool useAlpha;                                      // transparency is on
  int brightness, contrast, fade;                     // display adjustments
  std::wstring file;                                  // the definition's file name, without folders
};

int imageFrameSetting(AcDbDatabase* database) {
  AcDbDictionary* named = nullptr;
  int setting = AcDbRasterVariables::kImageFrameAbove;  // a drawing without settings has the default
  if (database->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk) return setting;
  AcDbObjectId id;
  bool found = named->getAt(L"ACAD_IMAGE_VARS", id) == Acad::eOk;
  named->close();
  AcDbRasterVariables* variables = nullptr;
  if (found && acdbOpenObject(variables, id, AcDb::kForRead) == Acad::eOk) {
    setting = variables->imageFrame();
    variables->close();
  }
  return setting;
}

bool readImage(AcDbRasterImage* image, ImageToDraw& out) {
  AcGePoint3d origin;
  AcGeVector3d u, v;
  image->getOrientation(origin, u, v);
  out.placement = {origin.x, origin.y, u.x, u.y, v.x, v.y};
  bool aligned = (std::fabs(u.y) < 1e-12 && std::fabs(v.x) < 1e-12) || (std::fabs(u.x) < 1e-12 && std::fabs(v.y) < 1e-12);
  out.showPixels = image->isImageShown() && image->isSetDisplayOpt(AcDbRasterImage::kShow) &&
                   (aligned || image->isSetDisplayOpt(AcDbRasterImage::kShowUnAligned));
  out.useAlpha = image->isSetDisplayOpt(AcDbRasterImage::kTransparent);
  out.brightness = image->brightness();
  out.contrast = image->contrast();
  out.fade = image->fade();
  AcDbRasterImageDef* definition = nullptr;
  if (acdbOpenObject(definition, image->imageDefId(), AcDb::kForRead) == Acad::eOk) {
    out.pixels = arx_host::hostImage(definition);
    const std::wstring path = definition->activeFileName() != nullptr ? definition->activeFileName() : L"";
    out.file = path.substr(path.find_last_of(L"/\\") + 1);
    definition->close();
  }
  return true;
}

void drawImage(render::Canvas& canvas, const render::PixelRect& clip, const render::ViewTransform& transform,
               const ImageToDraw& image, const SpaceStyle& style) {
  bool frame = framesDrawn(style.frameSetting, style.medium);
  bool above = frameAboveImage(style.frameSetting);
  if (frame && !above) render::drawOutline(canvas, clip, transform, image.placement, style.frame);
  if (image.showPixels && image.pixels != nullptr) {
    render::PictureView picture{image.pixels->pixels.data(), image.pixels->width, image.pixels->height,
                                render::ChannelOrder::kRgba, false};
    render::ToneTable tones = render::toneTable(image.brightness, image.contrast);
    render::PictureStyle pictureStyle;
    pictureStyle.tones = render::isNeutralTone(image.brightness, image.contrast) ? nullptr : &tones;
    pictureStyle.opacity = render::fadeOpacity(image.fade);
    pictureStyle.alpha = image.useAlpha ? render::AlphaUse::kBlend : render::AlphaUse::kIgnore;
    render::drawPicture(canvas, clip, transform, picture, image.placement, pictureStyle);
    if (style.drawn != nullptr)
      style.drawn->push_back({image.file, image.pixels->width, image.pixels->height,
                              std::hypot(image.placement.ux, image.placement.uy),
                              std::hypot(image.placement.vx, image.placement.vy)});
  }
  if (frame && above) render::drawOutline(canvas, clip, transform, image.placement, style.frame);
}

// The viewport's pixel rectangle: its paper rectangle with edges rounded to whole pixels.
render::PixelRect viewportPixels(const FloatingViewport& viewport, const render::ViewTransform& paper) {
  int left = static_cast<int>(std::lround(paper.toPixelX(viewport.centerX - viewport.width / 2)));
  int right = static_cast<int>(std::lround(paper.toPixelX(viewport.centerX + viewport.width / 2)));
  int top = static_cast<int>(std::lround(paper.toPixelY(viewport.centerY + viewport.height / 2)));
  int bottom = static_cast<int>(std::lround(paper.toPixelY(viewport.centerY - viewport.height / 2)));
  return {left, top, right - left, bottom - top};
}

render::ViewTransform modelTransformOf(const FloatingViewport& viewport, const render::ViewTransform& paper) {
  double scale = paper.scale * viewport.height / viewport.viewHeight;
  return render::anchoredTransform(viewport.viewX, viewport.viewY, paper.toPixelX(viewport.centerX),
                                   paper.toPixelY(viewport.centerY), scale);
}

// Draws the block's raster images in order, and (when asked) its floating
// viewports with model space inside; returns the viewports.
std::vector<FloatingViewport> drawBlock(render::Canvas& canvas, const render::PixelRect& clip,
                                        const render::ViewTransform& transform, AcDbDatabase* database,
                                        AcDbObjectId blockId, const SpaceStyle& style) {
  std::vector<FloatingViewport> viewports;
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return viewports;
  // Read first, drawn after: nothing stays open while drawing. A plain value.
  struct Item {
    bool isViewport;            // which of the two below
    ImageToDraw image;          // a raster image
    FloatingViewport viewport;  // a floating viewport
  };
  std::vector<Item> items;
  AcDbBlockTableRecordIterator* iterator = nullptr;
  bool firstViewport = true;
  if (block->newIterator(iterator, true, true) == Acad::eOk) {
    for (; !iterator->done(); iterator->step(true, true)) {
      AcDbEntity* entity = nullptr;
      if (iterator->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
      if (auto* image = AcDbRasterImage::cast(entity)) {
        Item item{false, {}, {}};
        if (readImage(image, item.image)) items.push_back(std::move(item));
      } else if (auto* viewport = AcDbViewport::cast(entity)) {
        // The first viewport of a layout is its sheet, not a window onto model space.
        bool sheet = firstViewport;
        firstViewport = false;
        if (!sheet && style.floatingViewports && viewport->width() > 0 && viewport->height() > 0 &&
            viewport->viewHeight() > 0) {
          AcGePoint3d center = viewport->centerPoint(), target = viewport->viewTarget();
          AcGePoint2d view = viewport->viewCenter();
          items.push_back({true, {}, {viewport->number(), center.x, center.y, viewport->width(), viewport->height(),
                                      view.x + target.x, view.y + target.y, viewport->viewHeight()}});
        }
      }
      entity->close();
    }
    delete iterator;
  }
  block->close();

  for (const Item& item : items) {
    if (!item.isViewport) {
      drawImage(canvas, clip, transform, item.image, style);
      continue;
    }
    render::PixelRect inside = render::intersect(viewportPixels(item.viewport, transform), clip);
    SpaceStyle model = style;
    model.floatingViewports = false;
    drawBlock(canvas, inside, modelTransformOf(item.viewport, transform), database, database->modelSpaceId(), model);
    if (style.medium == Medium::kScreen) {
      const FloatingViewport& v = item.viewport;
      render::drawOutline(canvas, clip, transform,
                          {v.centerX - v.width / 2, v.centerY - v.height / 2, v.width, 0, 0, v.height}, kPaperLine);
    }
    viewports.push_back(item.viewport);
  }
  return viewports;
}

void drawTransientsInto(render::Canvas& canvas, const render::PixelRect& clip, const render::ViewTransform& transform,
                        int viewportNumber) {
  arx_host::drawTransients(viewportNumber, [&](const arx_host::DrawnPicture& drawn) {
    render::PictureView picture{reinterpret_cast<const std::uint8_t*>(drawn.image->image()),
                                static_cast<int>(drawn.image->width()), static_cast<int>(drawn.image->height()),
                                render::ChannelOrder::kBgra, true};
    render::PictureStyle style;
    style.alpha = drawn.transparency == AcGiGeometry::kTransparencyOff    ? render::AlphaUse::kIgnore
                  : drawn.transparency == AcGiGeometry::kTransparency1Bit ? render::AlphaUse::kThreshold
                                                                           : render::AlphaUse::kBlend;
    render::Placement placement{drawn.position.x, drawn.position.y, drawn.u.x, drawn.u.y, drawn.v.x, drawn.v.y};
    render::drawPicture(canvas, clip, transform, picture, placement, style);
  });
}

AcDbObjectId layoutBlock(AcDbObjectId layoutId, bool& paper, double& paperWidth, double& paperHeight) {
  AcDbLayout* layout = nullptr;
  if (acdbOpenObject(layout, layoutId, AcDb::kForRead) != Acad::eOk) return AcDbObjectId::kNull;
  AcDbObjectId block = layout->getBlockTableRecordId();
  paper = !layout->modelType();
  layout->getPlotPaperSize(paperWidth, paperHeight);
  layout->close();
  return block;
}

}  // namespace

bool framesDrawn(int setting, Medium medium) {
  if (setting == AcDbRasterVariables::kImageFrameAbove || setting == AcDbRasterVariables::kImageFrameBelow) return true;
  return setting == AcDbRasterVariables::kImageFrameOnNoPlot && medium == Medium::kScreen;
}

bool frameAboveImage(int setting) { return setting != AcDbRasterVariables::kImageFrameBelow; }

render::Canvas renderScreen(AcDbDatabase* database, int width, int height) {
  render::PixelRect screen{0, 0, width, height};
  const int frameSetting = imageFrameSetting(database);
  if (database->tilemode()) {
    render::Canvas canvas(width, height, kModelBackground);
    arx_host::View view = arx_host::currentView(database);
    render::ViewTransform transform = render::viewTransform(view.center.x, view.center.y, view.height, screen);
    drawBlock(canvas, screen, transform, database, database->modelSpaceId(),
              {Medium::kScreen, frameSetting, kModelFrame, false, nullptr});
    drawTransientsInto(canvas, screen, transform, 2);
    return canvas;
  }
  render::Canvas canvas(width, height, kPaperOutside);
  bool paper = true;
  double paperWidth = 297, paperHeight = 210;
  AcDbObjectId block = layoutBlock(arx_host::currentLayoutId(database), paper, paperWidth, paperHeight);
  arx_host::View view = arx_host::paperView(database);
  render::ViewTransform transform = render::viewTransform(view.center.x, view.center.y, view.height, screen);
  canvas.fill(render::coveringPixels(transform, 0, 0, paperWidth, paperHeight), kPaper);
  std::vector<FloatingViewport> viewports =
      drawBlock(canvas, screen, transform, database, block, {Medium::kScreen, frameSetting, kPaperLine, true, nullptr});
  drawTransientsInto(canvas, screen, transform, 1);
  for (const FloatingViewport& viewport : viewports) {
    if (viewport.number < 2) continue;
    render::PixelRect inside = render::intersect(viewportPixels(viewport, transform), screen);
    drawTransientsInto(canvas, inside, modelTransformOf(viewport, transform), viewport.number);
  }
  return canvas;
}

void renderLayoutOnPage(render::Canvas& page, AcDbDatabase* database, AcDbObjectId layoutId,
                        const render::ViewTransform& transform, std::vector<PageImage>* drawn) {
  bool paper = false;
  double paperWidth = 0, paperHeight = 0;
  AcDbObjectId block = layoutBlock(layoutId, paper, paperWidth, paperHeight);
  if (block.isNull()) return;
  drawBlock(page, page.bounds(), transform, database, block,
            {Medium::kPlot, imageFrameSetting(database), kPaperLine, paper, drawn});
}

}  // namespace host
