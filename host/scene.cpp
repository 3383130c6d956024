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
#include "render/clip_region.h"
#include "render/draw_picture.h"
#include "render/vector_shapes.h"
#include "sorttab.h"

#include <algorithm>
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
  bool onPaper;           // drawn on white: a white layer draws black
};

// A floating viewport found in a layout block. Thread-safety: a plain value.
struct FloatingViewport {
  int number;                    // its number (-1 while its layout is not current)
  double centerX, centerY;       // paper centre
  double width, height;          // paper size
  double viewX, viewY;           // model point at its centre
  double viewHeight;             // model units shown from bottom to top
  std::vector<AcDbObjectId> frozenLayers;  // layers frozen in it
};

// A raster image as the host shows it. Thread-safety: a plain value.
struct ImageToDraw {
  std::shared_ptr<const arx_host::HostImage> pixels;  // the definition's host copy; null while unloaded
  render::Placement placement;                        // where it lies
  bool showPixels;                                    // the image (not just its frame) is drawn
  bool useAlpha;                                      // transparency is on
  int brightness, contrast, fade;                     // display adjustments
  std::wstring file;                                  // the definition's file name, without folders
  bool clipped = false;                               // drawn only inside `boundary`
  bool rectangularClip = false;                       // the boundary is a rectangle: `clipPlacement`
  std::vector<render::DrawingPoint> boundary;         // the clip boundary, drawing coordinates
  render::Placement clipPlacement;                    // a rectangular boundary as a placement
};

// One entity of a space, read for drawing. Thread-safety: a plain value.
struct Item {
  enum Kind { kImage, kLine, kSolid, kViewport };
  Kind kind;                                  // which of the fields below count
  ImageToDraw image;                          // a raster image
  std::vector<render::DrawingPoint> points;   // a line's ends, a solid's outline
  render::Rgb colour;                         // linework's colour
  FloatingViewport viewport;                  // a floating viewport
};

// What freezing hides in the viewport being drawn. Thread-safety: a plain value.
struct ViewportLayers {
  const std::vector<AcDbObjectId>* frozen = nullptr;  // frozen in this viewport; null for none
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

// A point of the image's pixel coordinates in the drawing: pixel centres at
// integers, (-0.5, -0.5) the lower-left corner of the whole image.
render::DrawingPoint imagePointToDrawing(const render::Placement& p, double width, double height, AcGePoint2d q) {
  double fu = (q.x + 0.5) / width, fv = (q.y + 0.5) / height;
  return {p.originX + p.ux * fu + p.vx * fv, p.originY + p.uy * fu + p.vy * fv};
}

void readClipBoundary(const AcDbRasterImage* image, double width, double height, ImageToDraw& out) {
  if (!image->isClipped() || !(width > 0) || !(height > 0)) return;
  const AcGePoint2dArray& points = image->clipBoundary();
  if (image->clipBoundaryType() == AcDbRasterImage::kRect && points.length() == 2) {
    AcGePoint2d low(std::min(points[0].x, points[1].x), std::min(points[0].y, points[1].y));
    AcGePoint2d high(std::max(points[0].x, points[1].x), std::max(points[0].y, points[1].y));
    for (AcGePoint2d corner : {low, AcGePoint2d(high.x, low.y), high, AcGePoint2d(low.x, high.y)})
      out.boundary.push_back(imagePointToDrawing(out.placement, width, height, corner));
    const render::Placement& p = out.placement;
    render::DrawingPoint origin = out.boundary[0];
    double fu = (high.x - low.x) / width, fv = (high.y - low.y) / height;
    out.clipPlacement = {origin.x, origin.y, p.ux * fu, p.uy * fu, p.vx * fv, p.vy * fv};
    out.rectangularClip = true;
  } else if (image->clipBoundaryType() == AcDbRasterImage::kPoly && points.length() >= 3) {
    for (int i = 0; i < points.length(); ++i)
      out.boundary.push_back(imagePointToDrawing(out.placement, width, height, points[i]));
  } else {
    return;
  }
  out.clipped = true;
}

void readImage(const AcDbRasterImage* image, ImageToDraw& out) {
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
  AcGeVector2d size(0, 0);
  AcDbRasterImageDef* definition = nullptr;
  if (acdbOpenObject(definition, image->imageDefId(), AcDb::kForRead) == Acad::eOk) {
    out.pixels = arx_host::hostImage(definition);
    size = definition->size();
    const std::wstring path = definition->activeFileName() != nullptr ? definition->activeFileName() : L"";
    out.file = path.substr(path.find_last_of(L"/\\") + 1);
    definition->close();
  }
  if (out.pixels != nullptr) size = AcGeVector2d(out.pixels->width, out.pixels->height);
  readClipBoundary(image, size.x, size.y, out);
}

// The colour linework of the layer is drawn in; false when the layer hides
// its entities (off, frozen, or frozen in the viewport).
bool layerShows(AcDbObjectId layerId, const ViewportLayers& layers, bool onPaper, render::Rgb& colour) {
  colour = onPaper ? kPaperLine : kModelFrame;
  if (layers.frozen != nullptr &&
      std::find(layers.frozen->begin(), layers.frozen->end(), layerId) != layers.frozen->end())
    return false;
  AcDbLayerTableRecord* layer = nullptr;
  if (acdbOpenObject(layer, layerId, AcDb::kForRead) != Acad::eOk) return true;
  bool shows = !layer->isOff() && !layer->isFrozen();
  render::Rgb own{layer->red(), layer->green(), layer->blue()};
  layer->close();
  // White is the colour that shows on the background: black on paper.
  if (!(onPaper && own == render::Rgb{255, 255, 255})) colour = own;
  return shows;
}

// Reads an entity for drawing; false when it is not drawn here.
bool readEntity(const AcDbEntity* entity, const ViewportLayers& layers, const SpaceStyle& style, bool& firstViewport,
                Item& item) {
  if (auto* viewport = AcDbViewport::cast(entity)) {
    // The first viewport of a layout is its sheet, not a window onto model space.
    bool sheet = firstViewport;
    firstViewport = false;
    if (sheet || !style.floatingViewports || !(viewport->width() > 0) || !(viewport->height() > 0) ||
        !(viewport->viewHeight() > 0))
      return false;
    AcGePoint3d center = viewport->centerPoint(), target = viewport->viewTarget();
    AcGePoint2d view = viewport->viewCenter();
    item.kind = Item::kViewport;
    item.viewport = {viewport->number(), center.x, center.y, viewport->width(), viewport->height(),
                     view.x + target.x, view.y + target.y, viewport->viewHeight(), {}};
    AcDbObjectIdArray frozen;
    viewport->getFrozenLayerList(frozen);
    for (int i = 0; i < frozen.length(); ++i) item.viewport.frozenLayers.push_back(frozen[i]);
    return true;
  }
  if (entity->visibility() == AcDb::kInvisible) return false;
  if (!layerShows(entity->layerId(), layers, style.onPaper, item.colour)) return false;
  if (auto* image = AcDbRasterImage::cast(entity)) {
    item.kind = Item::kImage;
    readImage(image, item.image);
    return true;
  }
  if (auto* line = AcDbLine::cast(entity)) {
    item.kind = Item::kLine;
    AcGePoint3d a = line->startPoint(), b = line->endPoint();
    item.points = {{a.x, a.y}, {b.x, b.y}};
    return true;
  }
  if (auto* solid = AcDbSolid::cast(entity)) {
    item.kind = Item::kSolid;
    AcGePoint3d p[4];
    for (Adesk::UInt16 i = 0; i < 4; ++i) solid->getPointAt(i, p[i]);
    // Corners 0, 1, 3, 2 round the outline; a triangle repeats its third.
    item.points = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[3].x, p[3].y}};
    if (!(p[3] == p[2])) item.points.push_back({p[2].x, p[2].y});
    return true;
  }
  return false;
}

void drawImage(render::Canvas& canvas, const render::ClipRegion& clip, const render::ViewTransform& transform,
               const ImageToDraw& image, const SpaceStyle& style) {
  bool frame = framesDrawn(style.frameSetting, style.medium);
  bool above = frameAboveImage(style.frameSetting);
  auto drawFrame = [&] {
    render::drawClipped(canvas, clip, [&](const render::PixelRect& rect) {
      if (!image.clipped) {
        render::drawOutline(canvas, rect, transform, image.placement, style.frame);
      } else if (image.rectangularClip) {
        render::drawOutline(canvas, rect, transform, image.clipPlacement, style.frame);
      } else {
        for (std::size_t i = 0; i < image.boundary.size(); ++i)
          render::drawLine(canvas, rect, transform, image.boundary[i], image.boundary[(i + 1) % image.boundary.size()],
                           style.frame);
      }
    });
  };
  if (frame && !above) drawFrame();
  if (image.showPixels && image.pixels != nullptr) {
    render::PictureView picture{image.pixels->pixels.data(), image.pixels->width, image.pixels->height,
                                render::ChannelOrder::kRgba, false};
    render::ToneTable tones = render::toneTable(image.brightness, image.contrast);
    render::PictureStyle pictureStyle;
    pictureStyle.tones = render::isNeutralTone(image.brightness, image.contrast) ? nullptr : &tones;
    pictureStyle.opacity = render::fadeOpacity(image.fade);
    pictureStyle.alpha = image.useAlpha ? render::AlphaUse::kBlend : render::AlphaUse::kIgnore;
    render::ClipRegion inside = clip;
    if (image.clipped) inside.polygons.push_back(render::toPixels(transform, image.boundary));
    render::drawClipped(canvas, inside, [&](const render::PixelRect& rect) {
      render::drawPicture(canvas, rect, transform, picture, image.placement, pictureStyle);
    });
    if (style.drawn != nullptr)
      style.drawn->push_back({image.file, image.pixels->width, image.pixels->height,
                              std::hypot(image.placement.ux, image.placement.uy),
                              std::hypot(image.placement.vx, image.placement.vy)});
  }
  if (frame && above) drawFrame();
}

void drawItem(render::Canvas& canvas, const render::ClipRegion& clip, const render::ViewTransform& transform,
              const Item& item, const SpaceStyle& style) {
  switch (item.kind) {
    case Item::kImage: drawImage(canvas, clip, transform, item.image, style); break;
    case Item::kLine:
      render::drawClipped(canvas, clip, [&](const render::PixelRect& rect) {
        render::drawLine(canvas, rect, transform, item.points[0], item.points[1], item.colour);
      });
      break;
    case Item::kSolid:
      render::drawClipped(canvas, clip, [&](const render::PixelRect& rect) {
        render::fillPolygon(canvas, rect, transform, item.points, item.colour);
      });
      break;
    case Item::kViewport: break;
  }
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

// The block's entities in the order they are drawn: its draw order table's,
// or the order they were appended in.
std::vector<AcDbObjectId> drawOrder(AcDbBlockTableRecord* block) {
  std::vector<AcDbObjectId> ids;
  AcDbSortentsTable* table = nullptr;
  if (block->getSortentsTable(table, AcDb::kForRead, false) == Acad::eOk) {
    AcDbObjectIdArray order;
    if (table->getFullDrawOrder(order) == Acad::eOk)
      for (int i = 0; i < order.length(); ++i) ids.push_back(order[i]);
    table->close();
    if (!ids.empty() || order.isEmpty()) return ids;
  }
  for (AcDbObjectId id : block->entityIds())
    if (!id.isErased()) ids.push_back(id);
  return ids;
}

// Draws the block's entities in draw order, and (when asked) its floating
// viewports with model space inside, each without the layers frozen in it;
// returns the viewports.
std::vector<FloatingViewport> drawBlock(render::Canvas& canvas, const render::ClipRegion& clip,
                                        const render::ViewTransform& transform, AcDbDatabase* database,
                                        AcDbObjectId blockId, const SpaceStyle& style, const ViewportLayers& layers) {
  std::vector<FloatingViewport> viewports;
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return viewports;
  // The first viewport of a layout, in the order appended, is its sheet.
  AcDbObjectId sheet;
  for (AcDbObjectId id : block->entityIds())
    if (!id.isErased() && id.objectClass() != nullptr && id.objectClass()->isDerivedFrom(AcDbViewport::desc())) {
      sheet = id;
      break;
    }
  // Read first, drawn after: nothing stays open while drawing.
  std::vector<Item> items;
  for (AcDbObjectId id : drawOrder(block)) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    Item item{};
    bool firstViewport = id == sheet;
    if (readEntity(entity, layers, style, firstViewport, item)) items.push_back(std::move(item));
    entity->close();
  }
  block->close();

  for (const Item& item : items) {
    if (item.kind != Item::kViewport) {
      drawItem(canvas, clip, transform, item, style);
      continue;
    }
    render::ClipRegion inside = clip;
    inside.rect = render::intersect(viewportPixels(item.viewport, transform), clip.rect);
    SpaceStyle model = style;
    model.floatingViewports = false;
    drawBlock(canvas, inside, modelTransformOf(item.viewport, transform), database, database->modelSpaceId(), model,
              ViewportLayers{&item.viewport.frozenLayers});
    if (style.medium == Medium::kScreen) {
      const FloatingViewport& v = item.viewport;
      render::drawClipped(canvas, clip, [&](const render::PixelRect& rect) {
        render::drawOutline(canvas, rect, transform,
                            {v.centerX - v.width / 2, v.centerY - v.height / 2, v.width, 0, 0, v.height}, kPaperLine);
      });
    }
    viewports.push_back(item.viewport);
  }
  return viewports;
}

// Draws what a transient draws into one viewport: pictures, database
// entities as the host draws them there, within the clips it pushes.
// Thread-safety: main thread, one draw.
class TransientCanvas final : public arx_host::DrawSink {
 public:
  TransientCanvas(render::Canvas& canvas, const render::ClipRegion& clip, const render::ViewTransform& transform,
                  const SpaceStyle& style, const ViewportLayers& layers)
      : m_canvas(canvas), m_clip(clip), m_transform(transform), m_style(style), m_layers(layers) {}

  void picture(const arx_host::DrawnPicture& drawn) override {
    render::PictureView picture{reinterpret_cast<const std::uint8_t*>(drawn.image->image()),
                                static_cast<int>(drawn.image->width()), static_cast<int>(drawn.image->height()),
                                render::ChannelOrder::kBgra, true};
    render::PictureStyle style;
    style.alpha = drawn.transparency == AcGiGeometry::kTransparencyOff    ? render::AlphaUse::kIgnore
                  : drawn.transparency == AcGiGeometry::kTransparency1Bit ? render::AlphaUse::kThreshold
                                                                           : render::AlphaUse::kBlend;
    render::Placement placement{drawn.position.x, drawn.position.y, drawn.u.x, drawn.u.y, drawn.v.x, drawn.v.y};
    render::drawClipped(m_canvas, m_clip, [&](const render::PixelRect& rect) {
      render::drawPicture(m_canvas, rect, m_transform, picture, placement, style);
    });
  }
  void entity(const AcDbEntity* entity) override {
    if (entity == nullptr || entity->isErased()) return;
    Item item{};
    bool notSheet = false;
    SpaceStyle style = m_style;
    style.floatingViewports = false;  // a viewport drawn by a transient draws nothing
    if (readEntity(entity, m_layers, style, notSheet, item)) drawItem(m_canvas, m_clip, m_transform, item, style);
  }
  void pushClip(const std::vector<AcGePoint2d>& polygon) override {
    std::vector<render::DrawingPoint> points;
    for (const AcGePoint2d& p : polygon) points.push_back({p.x, p.y});
    m_clip.polygons.push_back(render::toPixels(m_transform, points));
  }
  void popClip() override {
    if (!m_clip.polygons.empty()) m_clip.polygons.pop_back();
  }

 private:
  render::Canvas& m_canvas;             // drawn on
  render::ClipRegion m_clip;            // the viewport's region and the clips pushed
  render::ViewTransform m_transform;    // the viewport's view
  SpaceStyle m_style;                   // how entities are drawn there
  ViewportLayers m_layers;              // what freezing hides there
};

void drawTransientsInto(render::Canvas& canvas, const render::PixelRect& clip, const render::ViewTransform& transform,
                        int viewportNumber, const SpaceStyle& style, const ViewportLayers& layers) {
  TransientCanvas sink(canvas, render::ClipRegion{clip, {}}, transform, style, layers);
  arx_host::drawTransients(viewportNumber, sink);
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
    SpaceStyle style{Medium::kScreen, frameSetting, kModelFrame, false, nullptr, false};
    drawBlock(canvas, {screen, {}}, transform, database, database->modelSpaceId(), style, {});
    drawTransientsInto(canvas, screen, transform, 2, style, {});
    return canvas;
  }
  render::Canvas canvas(width, height, kPaperOutside);
  bool paper = true;
  double paperWidth = 297, paperHeight = 210;
  AcDbObjectId block = layoutBlock(arx_host::currentLayoutId(database), paper, paperWidth, paperHeight);
  arx_host::View view = arx_host::paperView(database);
  render::ViewTransform transform = render::viewTransform(view.center.x, view.center.y, view.height, screen);
  canvas.fill(render::coveringPixels(transform, 0, 0, paperWidth, paperHeight), kPaper);
  SpaceStyle style{Medium::kScreen, frameSetting, kPaperLine, true, nullptr, true};
  std::vector<FloatingViewport> viewports = drawBlock(canvas, {screen, {}}, transform, database, block, style, {});
  drawTransientsInto(canvas, screen, transform, 1, style, {});
  for (const FloatingViewport& viewport : viewports) {
    if (viewport.number < 2) continue;
    render::PixelRect inside = render::intersect(viewportPixels(viewport, transform), screen);
    SpaceStyle model = style;
    model.floatingViewports = false;
    drawTransientsInto(canvas, inside, modelTransformOf(viewport, transform), viewport.number, model,
                       ViewportLayers{&viewport.frozenLayers});
  }
  return canvas;
}

void renderLayoutOnPage(render::Canvas& page, AcDbDatabase* database, AcDbObjectId layoutId,
                        const render::ViewTransform& transform, std::vector<PageImage>* drawn) {
  bool paper = false;
  double paperWidth = 0, paperHeight = 0;
  AcDbObjectId block = layoutBlock(layoutId, paper, paperWidth, paperHeight);
  if (block.isNull()) return;
  drawBlock(page, {page.bounds(), {}}, transform, database, block,
            {Medium::kPlot, imageFrameSetting(database), kPaperLine, paper, drawn, true}, {});
}

}  // namespace host
