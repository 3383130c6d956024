// The deep-zoom renderer driven through the stand-in host: levels and
// regions, the overview, failures and retries, the host image's visibility,
// and the faults of bounded pictures, fade and moved images.
#include "arx/arx.h"
#include "arx/arx_test_hooks.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"
#include "arx/host_transients.h"
#include "arx/host_views.h"
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include "image_drawing.h"
#include "png_writer.h"
#include "printed_name.h"
#include "sid_fixture.h"
#include "tile_fixtures.h"
#include "tiles/deep_zoom_levels.h"
#include "tiles/deep_zoom_renderer.h"
#include "tiles/picture_budget.h"
#include "tiles/region_tile_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using OrvelleCore::CacheKey;
using testsupport::TempDir;

// ---- The pure choices ----

struct LevelCase {
  double scale, level;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << "scale " << c.scale; }
class ChooseLevel : public ::testing::TestWithParam<LevelCase> {};
TEST_P(ChooseLevel, IsTheSmallestPowerOfTwoNotBelowTheScale) {
  EXPECT_EQ(chooseLevel(GetParam().scale), GetParam().level);
}
INSTANTIATE_TEST_SUITE_P(Scales, ChooseLevel,
                         ::testing::Values(LevelCase{0.3, 0.5}, LevelCase{0.25, 0.25}, LevelCase{0.2, 0.25},
                                           LevelCase{0.7, 1}, LevelCase{0.125, 0.125}, LevelCase{2, 1},
                                           LevelCase{0, 1}, LevelCase{-1, 1}, LevelCase{1e-6, 1.0 / 524288}),
                         testsupport::PrintedName());

TEST(SnapToLevel, WidensToTheGridAndClipsToTheImage) {
  const PixelRect snapped = snapToLevel({101, 51, 300, 200}, 0.5, 402, 252);
  EXPECT_EQ(snapped.x, 100);
  EXPECT_EQ(snapped.y, 50);
  EXPECT_EQ(snapped.width, 302);
  EXPECT_EQ(snapped.height, 202);
  const PixelRect edge = snapToLevel({390, 0, 20, 10}, 0.25, 401, 300);
  EXPECT_EQ(edge.x, 388);
  EXPECT_EQ(edge.width, 13);  // ends at the image border
  const PixelRect outside = snapToLevel({500, 0, 20, 10}, 0.25, 401, 300);
  EXPECT_EQ(outside.width, 0);
  const PixelRect same = snapToLevel({3, 4, 5, 6}, 2.0, 10, 10);
  EXPECT_EQ(same.x, 3);
  EXPECT_EQ(same.width, 5);
}

TEST(ChooseOverviewMag, KeepsTheLongerSideWithin2048) {
  EXPECT_EQ(chooseOverviewMag(5000), 0.25);
  EXPECT_EQ(chooseOverviewMag(4096), 0.5);
  EXPECT_EQ(chooseOverviewMag(2048), 1.0);
  EXPECT_EQ(chooseOverviewMag(400000), 1.0 / 256);
}

TEST(ComposedSide, NeverMuchLargerThanTheScreenShows) {
  EXPECT_EQ(composedSide(0.5, 1000, 500, 500), 500);
  EXPECT_EQ(composedSide(2, 100, 200, 100), 200);
  // One source pixel at 10000 screen pixels each: bounded by the screen.
  EXPECT_EQ(composedSide(10000, 1, 1600, 1), 1664);
  EXPECT_EQ(composedSide(10000, 3, std::nan(""), 3), 8192);
  EXPECT_EQ(composedSide(0, 10, 100, 1), 1);
}

// ---- The renderer in a drawing ----

// A 512 x 256 image placed on (0,0)-(512,256) of a current drawing, with a
// host copy of 64 x 32 pixels (one eighth), the renderer built on it.
class Renderer : public ::testing::Test {
 protected:
  static constexpr int kW = 512, kH = 256;

  void SetUp() override {
    arx_test::setCommandLineEcho(false);
    drawing = std::make_unique<testsupport::ImageDrawing>();
    document = drawing->document;
    ASSERT_TRUE(image.open(testsupport::writePatternSid(dir, "p.sid", kW, kH, 3)));
    test_png::write(dir.file("host.png"), kW / 8, kH / 8);
    entityId = drawing->addImage(dir.wfile("host.png"), origin, u, v);
    ASSERT_FALSE(entityId.isNull());
    arx_test::clearShowImageCalls();
    arx_test::clearTransientCalls();
  }
  void TearDown() override {
    releaseHeldDecodes = true;
    renderer.reset();
    arx_test::refuseDocumentLocks(0);
    arx_test::resetTransients();
    arx_host::closeAllDocuments();
  }

  void build(TileDecodeFn decode = {}) {
    renderer = std::make_unique<DeepZoomRenderer>(image, DecodePool::shared(), entityId, std::move(decode));
  }

  // The whole image at `scale` screen pixels per source pixel, one drawing unit a pixel.
  void viewWhole(double scale) { view({0, 0, kW, kH}, scale, {0, 0, kW, kH}); }
  void view(const PixelRect& pixels, double scale, const PlaneRect& plane) {
    renderer->updateView(pixels, scale, origin, u, v, plane);
  }

  // Polls until nothing is awaited (the worker decodes in the background).
  void settle() {
    for (int i = 0; i < 2000 && (renderer->isAwaitingTile() || !renderer->isOverviewDelivered()); ++i) {
      renderer->poll();
      if (!renderer->isAwaitingTile() && renderer->isOverviewDelivered()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  bool entityShowsImage() { return testsupport::showsImage(entityId); }

  TempDir dir;
  MrSIDImage image;
  std::unique_ptr<testsupport::ImageDrawing> drawing;
  AcApDocument* document = nullptr;
  AcDbObjectId entityId;
  AcGePoint3d origin{0, 0, 0};
  AcGeVector3d u{kW, 0, 0}, v{0, kH, 0};
  std::unique_ptr<DeepZoomRenderer> renderer;
  std::atomic<bool> releaseHeldDecodes{false};  // lets decodes a test holds go on
};

TEST_F(Renderer, RequestsTheSnappedRegionAndTheOverviewThenShowsDetail) {
  build();
  view({101, 51, 300, 100}, 0.3, {101, 105, 401, 205});
  EXPECT_EQ(renderer->regionKey(), (CacheKey{0.5, 100, 50, 302, 102}));
  EXPECT_EQ(renderer->overviewRequest(), (CacheKey{1.0, 0, 0, kW, kH}));
  EXPECT_EQ(renderer->composedWidth(), 91);  // ceil(0.3 x 302)
  settle();
  EXPECT_FALSE(renderer->isAwaitingTile());
  EXPECT_TRUE(renderer->tileDrawable().isShown());
  EXPECT_TRUE(renderer->wantsHostImageHidden());
  EXPECT_TRUE(renderer->hostVisibilityPending());

  renderer->applyHostImageVisibility();
  EXPECT_FALSE(entityShowsImage());
  EXPECT_FALSE(renderer->hostVisibilityPending());
  EXPECT_EQ(arx_test::documentLockDepth(document), 0);

  // Destruction shows the host image again.
  renderer.reset();
  EXPECT_TRUE(entityShowsImage());
  EXPECT_TRUE(arx_host::transients().empty());
}

TEST_F(Renderer, DrawsTheDetailAtItsPlaceOverTheOverview) {
  build();
  view({128, 64, 128, 64}, 1.0, {128, 128, 256, 192});
  settle();
  std::vector<arx_host::DrawnPicture> drawn;
  std::vector<std::pair<int, int>> sizes;
  arx_host::drawTransients(0, [&](const arx_host::DrawnPicture& p) {
    drawn.push_back(p);
    sizes.emplace_back(p.image->width(), p.image->height());
  });
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(sizes[0], std::make_pair(kW, kH));  // overview first, the whole image
  EXPECT_EQ(drawn[0].position, (AcGePoint3d{0, 0, 0}));
  EXPECT_EQ(sizes[1], std::make_pair(128, 64));  // then the region
  EXPECT_EQ(drawn[1].position, (AcGePoint3d{128, 128, 0}));  // rows 64..127 are V 128..192
  EXPECT_EQ(drawn[1].u, (AcGeVector3d{128, 0, 0}));
  EXPECT_EQ(drawn[1].transparency, AcGiGeometry::kTransparencyOff);
}

TEST_F(Renderer, AZoomedOutViewOfAHugeImageDecodesNoMoreThanTheScreenNeeds) {
  // 400000 pixels a side at 1/256 of a screen pixel each: a 1563-pixel
  // screen's worth, decoded from level 8 alone, overview included.
  ASSERT_TRUE(image.open(testsupport::writeProceduralSid(dir, "huge.sid", 400000, 400000)));
  build();
  const double side = 400000;
  renderer->updateView({0, 0, 400000, 400000}, 1.0 / 256, origin, {side, 0, 0}, {0, side, 0}, {0, 0, side, side});
  EXPECT_EQ(renderer->regionKey(), (CacheKey{1.0 / 256, 0, 0, 400000, 400000}));
  EXPECT_EQ(renderer->overviewRequest(), (CacheKey{1.0 / 256, 0, 0, 400000, 400000}));
  EXPECT_EQ(renderer->composedWidth(), 1563);
  settle();
  ASSERT_FALSE(renderer->isAwaitingTile());
  const auto tiles = lti_test::decodedTilesByLevel(image.m_reader.get());
  for (size_t level = 0; level < tiles.size(); ++level) {
    if (level != 8) {
      EXPECT_EQ(tiles[level], 0u) << "level " << level;
    }
  }
}

TEST_F(Renderer, AsksForNothingWhereTheHostCopyIsAsFine) {
  std::atomic<int> decodes{0};
  TileDecodeFn decode = regionTileDecoder(image);
  build([&decodes, decode](const CacheKey& key, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
    ++decodes;
    return decode(key, bytes, w, h);
  });
  // The host copy has 0.125 pixels per source pixel: at 0.1 and at 0.125 the
  // screen needs level 0.125, which it holds.
  for (const double scale : {0.1, 0.125}) {
    viewWhole(scale);
    EXPECT_FALSE(renderer->isAwaitingTile()) << scale;
    settle();
    EXPECT_DOUBLE_EQ(renderer->hostResolution(), 0.125);
    EXPECT_FALSE(renderer->tileDrawable().isShown()) << scale;
    EXPECT_FALSE(renderer->wantsHostImageHidden()) << scale;
  }
  EXPECT_EQ(decodes, 0) << "neither region nor overview is decoded";
  viewWhole(0.13);  // level 0.25: sharper than the host copy
  settle();
  EXPECT_TRUE(renderer->tileDrawable().isShown());
  EXPECT_GT(decodes, 0);
}

// An image whose overview would be coarser than the host's copy: 20000 x 100
// pixels, overview at 1/16, host copy at 1/4. The overview is never decoded,
// so it can neither be drawn over the sharper host copy nor stand in for it.
class RendererOverHostCopy : public Renderer {
 protected:
  static constexpr int kLongW = 20000, kLongH = 100;
  void SetUp() override {
    Renderer::SetUp();
    ASSERT_TRUE(image.open(testsupport::writeProceduralSid(dir, "long.sid", kLongW, kLongH, "noise")));
    // Only its width tells the renderer the copy's resolution; one row keeps the file small.
    test_png::write(dir.file("long.png"), kLongW / 4, 1);
    u = {kLongW, 0, 0};
    v = {0, kLongH, 0};
    entityId = drawing->addImage(dir.wfile("long.png"), origin, u, v);
    ASSERT_FALSE(entityId.isNull());
    TileDecodeFn decode = regionTileDecoder(image);
    build([this, decode](const CacheKey& key, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
      {
        std::lock_guard<std::mutex> lock(decodedMutex);
        decoded.push_back(key);
      }
      while (key.x >= 10000 && !releaseHeldDecodes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return decode(key, bytes, w, h);
    });
  }
  // Polls until the region is no longer awaited.
  void settleRegion() {
    for (int i = 0; i < 2000 && renderer->isAwaitingTile(); ++i) {
      renderer->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool overviewDecoded() {
    std::lock_guard<std::mutex> lock(decodedMutex);
    for (const CacheKey& key : decoded)
      if (key.mag < 0.25) return true;
    return false;
  }
  std::size_t drawnPictures() {
    std::size_t n = 0;
    arx_host::drawTransients(0, [&](const arx_host::DrawnPicture&) { ++n; });
    return n;
  }

  std::mutex decodedMutex;
  std::vector<CacheKey> decoded;  // every key the decoder was asked for
};

TEST_F(RendererOverHostCopy, TwoViewportsAtDifferentScalesNeitherCoarserThanTheHost) {
  AcDbDatabase* database = drawing->database;
  ASSERT_EQ(arx_host::setLayout(database, L"Sheet", true), Acad::eOk);
  AcDbObjectId viewport;
  ASSERT_EQ(arx_host::addFloatingViewport(database, {10, 10}, {60, 50}, viewport), Acad::eOk);
  ASSERT_EQ(arx_host::addFloatingViewport(database, {70, 10}, {120, 50}, viewport), Acad::eOk);
  ASSERT_EQ(arx_host::setModelSpaceViewport(database), Acad::eOk);
  // The active viewport zoomed far in (4 screen pixels a source pixel). The
  // detail goes to both viewports; the other one, zoomed out further, must
  // show the host's copy (1/4) around it, never the 1/16 overview.
  view({1000, 20, 50, 40}, 4.0, {1000, 40, 1050, 80});
  settleRegion();
  ASSERT_TRUE(renderer->tileDrawable().isShown());
  EXPECT_EQ(drawnPictures(), 1u) << "the detail only, no overview";
  EXPECT_FALSE(renderer->wantsHostImageHidden()) << "the other viewport needs the host copy";
  EXPECT_FALSE(overviewDecoded());
}

TEST_F(RendererOverHostCopy, APannedViewWaitsOnTheHostCopyNotOnACoarseOverview) {
  view({1000, 20, 50, 40}, 4.0, {1000, 40, 1050, 80});
  settleRegion();
  ASSERT_TRUE(renderer->wantsHostImageHidden());
  // Panned far right: the new region's decode is held; meanwhile the host
  // draws its own copy, sharper than any overview.
  view({15000, 20, 50, 40}, 4.0, {15000, 40, 15050, 80});
  EXPECT_TRUE(renderer->isAwaitingTile());
  EXPECT_FALSE(renderer->wantsHostImageHidden());
  releaseHeldDecodes = true;
  settleRegion();
  EXPECT_TRUE(renderer->wantsHostImageHidden());
  EXPECT_FALSE(overviewDecoded());
}

TEST_F(Renderer, AnImageOffScreenKeepsNoPicturesAndComesBackFromTheCache) {
  std::atomic<int> decodes{0};
  TileDecodeFn decode = regionTileDecoder(image);
  build([&decodes, decode](const CacheKey& key, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
    ++decodes;
    return decode(key, bytes, w, h);
  });
  viewWhole(0.5);
  settle();
  const int decoded = decodes;
  renderer->hide();
  std::size_t pictures = 0;
  arx_host::drawTransients(0, [&](const arx_host::DrawnPicture&) { ++pictures; });
  EXPECT_EQ(pictures, 0u);
  EXPECT_FALSE(renderer->isAwaitingTile()) << "nothing awaited for an image off screen";
  viewWhole(0.5);  // composed again from the cached tiles, at once
  EXPECT_TRUE(renderer->tileDrawable().isShown());
  EXPECT_FALSE(renderer->isAwaitingTile());
  EXPECT_EQ(decodes, decoded);
}

TEST_F(Renderer, AnOverviewDecodedAfterItsViewWentIsNeverComposed) {
  // Overviews are decoded after every region, so in a mosaic many arrive
  // when their image has left the screen, or when the host's copy serves.
  struct Departure {
    const char* name;
    std::function<void()> leave;
  };
  const Departure departures[] = {
      {"off screen", [this] { renderer->hide(); }},
      {"the host's copy serves", [this] { viewWhole(0.1); }},
  };
  for (const Departure& departure : departures) {
    SCOPED_TRACE(departure.name);
    PictureBudget budget(PictureBudget::kDefaultBound);
    renderer = std::make_unique<DeepZoomRenderer>(image, DecodePool::shared(), entityId, regionTileDecoder(image), budget);
    viewWhole(0.5);
    // Both decoded (a new renderer's tiles are its own in the cache).
    for (int i = 0; i < 2000 && !DecodePool::shared().isIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(DecodePool::shared().isIdle());
    departure.leave();
    for (int i = 0; i < 3; ++i) renderer->poll();
    EXPECT_FALSE(renderer->isOverviewDelivered());
    EXPECT_EQ(budget.heldBytes(), 0u);
    EXPECT_FALSE(renderer->tileDrawable().isShown());
    renderer.reset();  // before the budget it counts against
  }
}

TEST_F(Renderer, PicturesTheBudgetDropsLeaveTheHostImageAndComeBackFromTheCache) {
  // Room for this view's overview and detail (512 x 256 and 256 x 128), not
  // for another image's screen besides.
  PictureBudget budget(kW * kH * 4 + 256 * 128 * 4);
  std::atomic<int> decodes{0};
  TileDecodeFn decode = regionTileDecoder(image);
  renderer = std::make_unique<DeepZoomRenderer>(
      image, DecodePool::shared(), entityId,
      [&decodes, decode](const CacheKey& key, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
        ++decodes;
        return decode(key, bytes, w, h);
      },
      budget);
  viewWhole(0.5);
  settle();
  renderer->applyHostImageVisibility();
  ASSERT_FALSE(entityShowsImage());
  const int decoded = decodes;
  EXPECT_EQ(budget.heldBytes(), static_cast<std::uint64_t>(kW * kH * 4 + 256 * 128 * 4));

  // Another image's picture, drawn after: this renderer's go, and the host
  // draws its own image instead of leaving a hole.
  OrvelleTileDrawable other(budget);
  other.setDetailTile(tilefix::tile(400, 400, {1, 2, 3, 255}, 0, {0, 0, 0}));
  EXPECT_LE(budget.heldBytes(), budget.bound());
  std::size_t pictures = 0;
  arx_host::drawTransients(0, [&](const arx_host::DrawnPicture&) { ++pictures; });
  EXPECT_EQ(pictures, 0u);
  EXPECT_TRUE(renderer->hostVisibilityPending());
  renderer->poll();
  EXPECT_FALSE(renderer->isAwaitingTile()) << "nothing composed again until a view asks";
  EXPECT_FALSE(renderer->tileDrawable().isShown());
  renderer->applyHostImageVisibility();
  EXPECT_TRUE(entityShowsImage());
  EXPECT_FALSE(renderer->hostVisibilityPending()) << "the refresh timer comes to rest";

  // The next view composes them again from the cached tiles (and the other
  // image's picture, drawn least recently now, gives way).
  viewWhole(0.5);
  settle();
  EXPECT_TRUE(other.wasDroppedByBudget());
  EXPECT_TRUE(renderer->tileDrawable().isShown());
  EXPECT_EQ(decodes, decoded) << "no decode again";
  pictures = 0;
  arx_host::drawTransients(0, [&](const arx_host::DrawnPicture&) { ++pictures; });
  EXPECT_EQ(pictures, 2u);
  renderer->applyHostImageVisibility();
  EXPECT_FALSE(entityShowsImage());
  renderer.reset();  // before the budget it counts against
}

TEST_F(Renderer, AnOverviewTheBudgetTakesLeavesTheHostImageHiddenOnlyUnderADetailThatCoversTheView) {
  // Room for the overview (512 x 256) and one 128 x 128 detail exactly.
  PictureBudget budget(kW * kH * 4 + 128 * 128 * 4);
  TileDecodeFn decode = regionTileDecoder(image);
  renderer = std::make_unique<DeepZoomRenderer>(
      image, DecodePool::shared(), entityId,
      [this, decode](const CacheKey& key, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
        // Regions of the right half wait until the test lets them go.
        while (key.x >= 256 && !releaseHeldDecodes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return decode(key, bytes, w, h);
      },
      budget);
  const auto drawn = [] {
    std::size_t pictures = 0;
    arx_host::drawTransients(0, [&](const arx_host::DrawnPicture&) { ++pictures; });
    return pictures;
  };
  view({0, 0, 128, 128}, 1.0, {0, 128, 128, 256});
  settle();
  renderer->applyHostImageVisibility();
  ASSERT_FALSE(entityShowsImage());
  ASSERT_EQ(budget.heldBytes(), budget.bound());

  // Panned to the right: the overview covers while the region is held. When
  // another image's picture takes it, the detail on screen covers nothing of
  // the view, and the host draws its own image.
  view({300, 0, 128, 128}, 1.0, {300, 128, 428, 256});
  ASSERT_TRUE(renderer->isAwaitingTile());
  ASSERT_TRUE(renderer->wantsHostImageHidden());
  OrvelleTileDrawable first(budget);
  first.setDetailTile(tilefix::tile(10, 10, {1, 2, 3, 255}, 0, {0, 0, 0}));
  EXPECT_TRUE(renderer->tileDrawable().wasOverviewDroppedByBudget());
  EXPECT_FALSE(renderer->tileDrawable().wasDroppedByBudget()) << "an overview goes before any detail";
  EXPECT_TRUE(renderer->hostVisibilityPending());
  renderer->poll();
  EXPECT_FALSE(renderer->wantsHostImageHidden());
  renderer->applyHostImageVisibility();
  EXPECT_TRUE(entityShowsImage());

  releaseHeldDecodes = true;
  for (int i = 0; i < 2000 && renderer->isAwaitingTile(); ++i) {
    renderer->poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(renderer->isOverviewDelivered()) << "composed again at the next view only";
  EXPECT_TRUE(renderer->wantsHostImageHidden()) << "the new detail covers the view";

  // The same view again composes the overview from the cache. Taken once
  // more, it leaves the screen as it was: the detail covers the view by itself.
  view({300, 0, 128, 128}, 1.0, {300, 128, 428, 256});
  ASSERT_TRUE(renderer->isOverviewDelivered());
  renderer->applyHostImageVisibility();
  ASSERT_FALSE(entityShowsImage());
  OrvelleTileDrawable second(budget);
  second.setDetailTile(tilefix::tile(10, 10, {1, 2, 3, 255}, 0, {0, 0, 0}));
  ASSERT_TRUE(renderer->tileDrawable().wasOverviewDroppedByBudget());
  renderer->poll();
  EXPECT_TRUE(renderer->wantsHostImageHidden());
  EXPECT_EQ(drawn(), 1u) << "the detail";
  renderer.reset();  // before the budget it counts against
}

TEST_F(Renderer, AViewMissingTheImageChangesNothing) {
  build();
  viewWhole(0.5);
  settle();
  const CacheKey before = renderer->regionKey();
  view({600, 0, 10, 10}, 0.5, {600, 0, 610, 10});
  EXPECT_EQ(renderer->regionKey(), before);
  EXPECT_TRUE(renderer->tileDrawable().isShown());
}

TEST_F(Renderer, GivesUpARegionAfterThreeFailuresAndRetriesThreeRounds) {
  build([](const CacheKey&, std::uint64_t&, std::int32_t&, std::int32_t&) -> std::unique_ptr<std::uint8_t[]> {
    return nullptr;
  });
  viewWhole(0.5);
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 2000 && renderer->isAwaitingTile(); ++i) {
      renderer->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(renderer->hasGivenUpRegion());
    EXPECT_EQ(renderer->retryFailed(), round < 3) << "round " << round;
  }
  EXPECT_FALSE(renderer->tileDrawable().isShown());
  // A new view starts the rounds again.
  view({0, 0, 100, 100}, 0.5, {0, 156, 100, 256});
  EXPECT_TRUE(renderer->isAwaitingTile());
}

TEST_F(Renderer, DeepZoomIntoOnePixelComposesNoMoreThanTheScreenShows) {
  build();
  // 10000 screen pixels a source pixel on a 1600 x 900 screen: the view
  // shows 0.16 x 0.09 of pixel (200, 100).
  const double w = 1600.0 / 10000, h = 900.0 / 10000;
  view({200, 100, 1, 1}, 10000, {200.4, 155.4, 200.4 + w, 155.4 + h});
  EXPECT_NEAR(renderer->composedWidth(), 1664, 1);  // the screen and a margin, not 10000
  EXPECT_NEAR(renderer->composedHeight(), 964, 1);
  settle();
  EXPECT_FALSE(renderer->isAwaitingTile());
  EXPECT_TRUE(renderer->tileDrawable().isShown());
  EXPECT_TRUE(renderer->wantsHostImageHidden());
}

TEST_F(Renderer, ALockedOrErasedEntityKeepsOrEndsTheWish) {
  build();
  viewWhole(0.5);
  settle();
  ASSERT_TRUE(renderer->hostVisibilityPending());
  arx_test::refuseDocumentLocks(1);
  renderer->applyHostImageVisibility();
  EXPECT_TRUE(renderer->hostVisibilityPending());  // tried again later
  EXPECT_TRUE(entityShowsImage());

  // A wish that can never be applied is given up, so the timer rests.
  arx_test::refuseDocumentLocks(-1);
  for (int i = 0; i < 30 && renderer->hostVisibilityPending(); ++i) renderer->applyHostImageVisibility();
  EXPECT_FALSE(renderer->hostVisibilityPending());
  arx_test::refuseDocumentLocks(0);

  viewWhole(0.5);  // the tile is cached: shown again at once, and the wish with it
  ASSERT_TRUE(renderer->hostVisibilityPending());
  AcDbRasterImage* entity = nullptr;
  ASSERT_EQ(acdbOpenObject(entity, entityId, AcDb::kForWrite), Acad::eOk);
  entity->erase();
  entity->close();
  renderer->applyHostImageVisibility();
  EXPECT_FALSE(renderer->hostVisibilityPending());  // gone: nothing is left to do
}

TEST_F(Renderer, ShowingForAPlotKeepsTheWish) {
  build();
  renderer->showHostImageNow();  // not hidden: nothing happens
  EXPECT_TRUE(arx_test::showImageCalls().empty());
  viewWhole(0.5);
  settle();
  renderer->applyHostImageVisibility();
  ASSERT_FALSE(entityShowsImage());
  renderer->showHostImageNow();
  EXPECT_TRUE(entityShowsImage());
  EXPECT_TRUE(renderer->hostVisibilityPending());
}

TEST_F(Renderer, ADetachedRendererNeverTouchesTheEntity) {
  build();
  viewWhole(0.5);
  settle();
  renderer->applyHostImageVisibility();
  arx_test::clearShowImageCalls();
  renderer->detachEntity();
  EXPECT_FALSE(renderer->hostVisibilityPending());
  renderer->hide();
  renderer->applyHostImageVisibility();
  renderer.reset();
  EXPECT_TRUE(arx_test::showImageCalls().empty());
}

// Panning away from the detail tile before the new one arrives: a drawn
// overview keeps the host image covered, but under fade it is not drawn.
class RendererUnderFade : public Renderer, public ::testing::WithParamInterface<int> {};

TEST_P(RendererUnderFade, TheOverviewCoversOnlyWhereItIsDrawn) {
  const int fade = GetParam();
  AcDbRasterImage* entity = nullptr;
  ASSERT_EQ(acdbOpenObject(entity, entityId, AcDb::kForWrite), Acad::eOk);
  entity->setFade(static_cast<Adesk::Int8>(fade));
  entity->close();
  // The second region's decode waits until the test has looked.
  TileDecodeFn decode = regionTileDecoder(image);
  build([this, decode](const CacheKey& key, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
    while (key.x == 384 && !releaseHeldDecodes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return decode(key, bytes, w, h);
  });
  view({0, 0, 128, 64}, 1.0, {0, 192, 128, 256});
  settle();
  ASSERT_TRUE(renderer->isOverviewDelivered());
  ASSERT_TRUE(renderer->wantsHostImageHidden());
  view({384, 192, 128, 64}, 1.0, {384, 0, 512, 64});
  EXPECT_EQ(renderer->wantsHostImageHidden(), fade == 0);
}

INSTANTIATE_TEST_SUITE_P(Fades, RendererUnderFade, ::testing::Values(0, 30),
                         [](const auto& info) { return info.param == 0 ? std::string("Opaque") : std::string("Faded"); });

// In a layout the detail of one view goes to every floating viewport: the
// host image is hidden only where something is drawn over it in each, which
// a faded detail (drawn without the overview) is not.
struct SpaceCase {
  const char* name;
  int floatingViewports;  // in the layout "Sheet"; 0 stays in the model tab
  bool insideViewport;    // a floating viewport active rather than paper space
  bool hidden;            // the host image may be hidden
};
class RendererInSpaces : public Renderer, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(RendererInSpaces, HidesTheHostImageOnlyWhereEveryViewportIsCovered) {
  const SpaceCase& c = GetParam();
  AcDbRasterImage* entity = nullptr;
  ASSERT_EQ(acdbOpenObject(entity, entityId, AcDb::kForWrite), Acad::eOk);
  entity->setFade(30);
  entity->close();
  AcDbDatabase* database = drawing->database;
  if (c.floatingViewports > 0) {
    ASSERT_EQ(arx_host::setLayout(database, L"Sheet", true), Acad::eOk);
    AcDbObjectId viewport;
    for (int i = 0; i < c.floatingViewports; ++i) {
      ASSERT_EQ(arx_host::addFloatingViewport(database, {10.0 + 60 * i, 10}, {60.0 + 60 * i, 50}, viewport), Acad::eOk);
    }
    if (c.insideViewport) {
      ASSERT_EQ(arx_host::setModelSpaceViewport(database), Acad::eOk);
    }
  }
  build();
  viewWhole(0.5);
  settle();
  ASSERT_TRUE(renderer->tileDrawable().isShown());
  EXPECT_EQ(renderer->wantsHostImageHidden(), c.hidden);
}

INSTANTIATE_TEST_SUITE_P(Spaces, RendererInSpaces,
                         ::testing::Values(SpaceCase{"ModelTab", 0, false, true},
                                           SpaceCase{"OneViewportFromPaper", 1, false, true},
                                           SpaceCase{"TwoViewportsFromPaper", 2, false, false},
                                           SpaceCase{"InsideOneOfTwoViewports", 2, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two floating viewports of a layout, each at its own scale: each gets a
// picture of its own view, drawn in it alone and kept inside its interior;
// the host image is hidden only while both are covered, shows again when one
// is zoomed out to where the host's copy serves, and a viewport that no
// longer shows the image takes its pictures along.
TEST_F(Renderer, EachFloatingViewportGetsItsOwnDetailInsideItsInterior) {
  AcDbDatabase* database = drawing->database;
  ASSERT_EQ(arx_host::setLayout(database, L"Sheet", true), Acad::eOk);
  AcDbObjectId viewport;
  ASSERT_EQ(arx_host::addFloatingViewport(database, {10, 10}, {60, 50}, viewport), Acad::eOk);
  ASSERT_EQ(arx_host::addFloatingViewport(database, {70, 10}, {120, 50}, viewport), Acad::eOk);
  build();
  // One drawing unit a source pixel: plane coordinates are drawing coordinates.
  const auto viewOf = [](int number, const PlaneRect& plane, double scale) {
    PixelRect pixels;
    EXPECT_TRUE(computeVisiblePixelRect(plane, 0, 0, kW, kH, kW, kH, pixels));
    return ImageView{number, pixels, scale, plane, true};
  };
  const PlaneRect left{10.3, 20.6, 60.7, 50.2}, right{100.1, 10.9, 180.8, 70.3};
  std::vector<ImageView> views{viewOf(2, left, 2.0), viewOf(3, right, 0.5)};
  const auto settleViews = [&] {
    for (int i = 0; i < 2000 && renderer->isAwaitingTile(); ++i) {
      renderer->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  const auto pictures = [](int number) {
    std::vector<arx_host::DrawnPicture> drawn;
    arx_host::drawTransients(number, [&](const arx_host::DrawnPicture& p) { drawn.push_back(p); });
    return drawn;
  };
  renderer->updateViews(origin, u, v, views);
  settleViews();
  for (const auto& [number, clip, scale] : {std::tuple{2, left, 2.0}, std::tuple{3, right, 0.5}}) {
    const auto drawn = pictures(number);
    ASSERT_EQ(drawn.size(), 1u) << "viewport " << number;
    const arx_host::DrawnPicture& p = drawn[0];
    EXPECT_DOUBLE_EQ(p.u.y, 0);
    EXPECT_DOUBLE_EQ(p.v.x, 0);
    // Inside the interior, and short of each edge by less than a composed pixel.
    const double x0 = p.position.x, y0 = p.position.y, x1 = x0 + p.u.x, y1 = y0 + p.v.y;
    const double cell = 1 / std::min(scale, 1.0);
    EXPECT_GE(x0, clip.minU - 1e-9) << number;
    EXPECT_GE(y0, clip.minV - 1e-9) << number;
    EXPECT_LE(x1, clip.maxU + 1e-9) << number;
    EXPECT_LE(y1, clip.maxV + 1e-9) << number;
    EXPECT_LT(x0 - clip.minU, cell) << number;
    EXPECT_LT(clip.maxU - x1, cell) << number;
    EXPECT_LT(y0 - clip.minV, cell) << number;
    EXPECT_LT(clip.maxV - y1, cell) << number;
  }
  EXPECT_TRUE(pictures(1).empty()) << "nothing in paper space";
  EXPECT_TRUE(renderer->wantsHostImageHidden());

  views[1] = viewOf(3, {0, 0, kW, kH}, 0.1);  // the host's copy (1/8) serves it
  renderer->updateViews(origin, u, v, views);
  settleViews();
  EXPECT_TRUE(pictures(3).empty());
  EXPECT_EQ(pictures(2).size(), 1u);
  EXPECT_FALSE(renderer->wantsHostImageHidden()) << "the host draws the zoomed-out viewport";

  views.pop_back();  // the image left the right viewport
  renderer->updateViews(origin, u, v, views);
  settleViews();
  EXPECT_EQ(renderer->viewportDrawable(3), nullptr);
  EXPECT_EQ(pictures(2).size(), 1u);
  EXPECT_TRUE(renderer->wantsHostImageHidden());
}

TEST_F(Renderer, ChangedAdjustmentsRecomposeAndRequestAgain) {
  build();
  viewWhole(0.5);
  settle();
  EXPECT_FALSE(renderer->refreshAdjustments());  // unchanged
  renderer->setPendingAdjustments(70, 50, 0);
  EXPECT_TRUE(renderer->refreshAdjustments());
  settle();
  EXPECT_TRUE(renderer->isOverviewDelivered());
  EXPECT_FALSE(renderer->isAwaitingTile());
}

TEST_F(Renderer, AMovedImageLeavesNoPictureAtItsOldPlace) {
  build();
  viewWhole(0.5);
  settle();
  renderer->applyHostImageVisibility();
  origin = {1000, 0, 0};
  view({0, 0, kW, kH}, 0.5, {0, 0, kW, kH});
  settle();
  std::vector<AcGePoint3d> positions;
  arx_host::drawTransients(0, [&](const arx_host::DrawnPicture& p) { positions.push_back(p.position); });
  ASSERT_FALSE(positions.empty());
  for (const AcGePoint3d& p : positions) EXPECT_EQ(p.x, 1000);
}

TEST_F(Renderer, WithoutATransientManagerTheHostImageStays) {
  arx_test::setTransientManagerAvailable(false);
  build();
  viewWhole(0.5);
  settle();
  EXPECT_FALSE(renderer->tileDrawable().isShown());
  EXPECT_FALSE(renderer->wantsHostImageHidden());
  arx_test::setTransientManagerAvailable(true);
  viewWhole(0.5);  // the next view tries again
  EXPECT_TRUE(renderer->tileDrawable().isShown());
}

}  // namespace
