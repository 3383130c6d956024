// The tile drawable's redraw of what lies above its image, on a 1600 x 900
// screen: its detail picture alone, against the picture with 10,000 lines
// above the image in draw order drawn again over it through the host (each
// opened for read and drawn as the host draws a line). Also the choice,
// once per view change, of the entities whose extents cross the picture:
// reading 10,000 entities' bounds and keeping those over it.
//
// Ratios (same run): redraw with the lines / picture alone, and the choice /
// picture alone.
#include "arx/host_transients.h"
#include "bench_require.h"
#include "image_drawing.h"
#include "png_writer.h"
#include "ratio_main.h"
#include "render/draw_picture.h"
#include "render/vector_shapes.h"
#include "session/entity_extents.h"
#include "temp_dir.h"
#include "tiles/entities_above.h"
#include "tiles/tile_drawable.h"

#include "dbents.h"
#include "dbsymtb.h"
#include "rxclass.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kScreenW = 1600, kScreenH = 900;
constexpr int kLines = 10000;
// The view: 800 x 450 drawing units at 2 screen pixels a unit, all of it image.
constexpr double kViewX = 1000, kViewY = 1000, kViewW = 800, kViewH = 450;

// Draws what the drawable draws as the host's screen does: pictures with the
// host's own picture drawing, lines as one-pixel lines.
// Thread-safety: one benchmark thread.
class ScreenSink final : public arx_host::DrawSink {
 public:
  ScreenSink(render::Canvas& canvas, const render::ViewTransform& transform) : canvas(canvas), transform(transform) {}
  void picture(const arx_host::DrawnPicture& drawn) override {
    const render::PictureView view{reinterpret_cast<const std::uint8_t*>(drawn.image->image()),
                                   static_cast<int>(drawn.image->width()), static_cast<int>(drawn.image->height()),
                                   render::ChannelOrder::kBgra, true};
    const render::Placement placement{drawn.position.x, drawn.position.y, drawn.u.x, drawn.u.y, drawn.v.x, drawn.v.y};
    render::drawPicture(canvas, canvas.bounds(), transform, view, placement, render::PictureStyle{});
  }
  void entity(const AcDbEntity* entity) override {
    const AcDbLine* line = AcDbLine::cast(entity);
    if (line == nullptr) return;
    render::drawLine(canvas, canvas.bounds(), transform, {line->startPoint().x, line->startPoint().y},
                     {line->endPoint().x, line->endPoint().y}, render::Rgb{0, 0, 255});
  }
  void pushClip(const std::vector<AcGePoint2d>&) override {}
  void popClip() override {}

 private:
  render::Canvas& canvas;                    // the screen
  const render::ViewTransform& transform;    // drawing to screen pixels
};

// A drawing with an image entity under the view and 10,000 lines above it,
// each crossing the view; the drawable holds the view's detail picture.
struct Scene {
  Scene() {
    OrvelleTileDrawable::rxInit();
    acrxBuildClassHierarchy();
    test_png::write(dir.file("host.png"), 100, 100);
    image = drawing.addImage(dir.wfile("host.png"), {0, 0, 0}, {4000, 0, 0}, {0, 2000, 0});
    benchsupport::require(!image.isNull(), "add the image");
    AcDbBlockTable* blocks = nullptr;
    benchsupport::require(drawing.database->getBlockTable(blocks, AcDb::kForRead) == Acad::eOk, "open blocks");
    AcDbObjectId modelId;
    blocks->getIdAt(ACDB_MODEL_SPACE, modelId);
    blocks->close();
    AcDbBlockTableRecord* model = nullptr;
    benchsupport::require(acdbOpenObject(model, modelId, AcDb::kForWrite) == Acad::eOk, "open model space");
    for (int i = 0; i < kLines; ++i) {
      // Slanted lines across the view, spread over its width.
      const double x = kViewX + (i % 800);
      auto line = std::make_unique<AcDbLine>(AcGePoint3d(x, kViewY - 10, 0), AcGePoint3d(x + 40, kViewY + kViewH + 10, 0));
      AcDbObjectId id;
      benchsupport::require(model->appendAcDbEntity(id, line.get()) == Acad::eOk, "append a line");
      line.release()->close();
      order.push_back(id);
    }
    model->close();
    // The detail picture of the view, composed at the screen's size.
    auto tile = std::make_shared<OrvelleTileDescriptor>();
    tile->width = kScreenW;
    tile->height = kScreenH;
    tile->pixels.resize(static_cast<size_t>(kScreenW) * kScreenH * 4);
    for (size_t i = 0; i < tile->pixels.size(); ++i) tile->pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : i * 7);
    tile->position = AcGePoint3d(kViewX, kViewY, 0);
    tile->u = AcGeVector3d(kViewW, 0, 0);
    tile->v = AcGeVector3d(0, kViewH, 0);
    drawable.setDetailTile(tile);
  }

  testsupport::TempDir dir;             // the image's host copy
  testsupport::ImageDrawing drawing;    // current drawing
  AcDbObjectId image;                   // the image entity
  std::vector<AcDbObjectId> order;      // the lines above it, in draw order
  OrvelleTileDrawable drawable;         // the drawable under test
};

Scene& scene() {
  static Scene instance;
  return instance;
}

void redraw(benchmark::State& state, bool withLines) {
  Scene& s = scene();
  s.drawable.setEntitiesAbove(withLines ? s.order : std::vector<AcDbObjectId>{});
  render::Canvas canvas(kScreenW, kScreenH, render::Rgb{33, 40, 48});
  const render::ViewTransform transform =
      render::viewTransform(kViewX + kViewW / 2, kViewY + kViewH / 2, kViewH, canvas.bounds());
  ScreenSink sink(canvas, transform);
  for (auto _ : state) {
    arx_host::drawDrawable(&s.drawable, 0, sink);
    benchmark::ClobberMemory();
  }
}

void BM_RedrawPictureAlone(benchmark::State& state) { redraw(state, false); }
void BM_RedrawPictureAnd10000LinesAbove(benchmark::State& state) { redraw(state, true); }

// Once per view change: the lines' bounds read and those over the picture kept.
void BM_ChooseWhatLiesOverThePicture(benchmark::State& state) {
  Scene& s = scene();
  const std::vector<DrawingBox> pictures{{kViewX, kViewY, kViewX + kViewW, kViewY + kViewH}};
  size_t kept = 0;
  for (auto _ : state) {
    const std::vector<AcDbObjectId> over = entitiesOverPictures(readEntityBoxes(s.order), pictures);
    kept = over.size();
    benchmark::DoNotOptimize(over.data());
  }
  benchsupport::require(kept == static_cast<size_t>(kLines), "every line crosses the picture");
}

BENCHMARK(BM_RedrawPictureAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPictureAnd10000LinesAbove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseWhatLiesOverThePicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithRatios(
      argc, argv,
      {{"BM_RedrawPictureAnd10000LinesAbove", "BM_RedrawPictureAlone"},
       {"BM_ChooseWhatLiesOverThePicture", "BM_RedrawPictureAlone"}});
}
