// The host's rendering functions: view transform, sampling, the display's
// brightness, contrast and fade, drawing pictures and outlines, page geometry.
#include "render/canvas.h"
#include "render/clip_region.h"
#include "render/display_adjust.h"
#include "render/draw_picture.h"
#include "render/picture.h"
#include "render/plot_page.h"
#include "render/vector_shapes.h"
#include "render/view_transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using render::Rgb;

TEST(ViewTransform, CentresTheViewAndScalesItsHeightToTheViewport) {
  render::PixelRect viewport{100, 50, 400, 200};
  render::ViewTransform t = render::viewTransform(10, 20, 40, viewport);
  EXPECT_DOUBLE_EQ(t.scale, 5);
  EXPECT_DOUBLE_EQ(t.toPixelX(10), 300);  // the viewport's centre
  EXPECT_DOUBLE_EQ(t.toPixelY(20), 150);
  EXPECT_DOUBLE_EQ(t.toPixelY(40), 50) << "the view's top is the viewport's top row edge";
  EXPECT_DOUBLE_EQ(t.toPixelX(-30), 100);
  EXPECT_DOUBLE_EQ(t.toDrawingX(t.toPixelX(3.25)), 3.25);
  EXPECT_DOUBLE_EQ(t.toDrawingY(t.toPixelY(-7.5)), -7.5);
  EXPECT_EQ(render::coveringPixels(t, 0, 0, 2.1, 1), (render::PixelRect{250, 245, 11, 5}));
}

// Pixel values of a 2 x 1 picture: black and (200, 100, 50).
TEST(SampleBilinear, MixesTheNearestCentresAndRepeatsTheEdges) {
  const std::uint8_t rgba[] = {0, 0, 0, 255, 200, 100, 50, 255};
  render::PictureView picture{rgba, 2, 1, render::ChannelOrder::kRgba, false};
  struct Case {
    double sx;                            // where across the picture
    std::array<std::uint8_t, 4> expected; // R, G, B, A
  };
  const Case cases[] = {
      {0.0, {0, 0, 0, 255}},       // before the first centre: the edge pixel
      {0.5, {0, 0, 0, 255}},       // on the first centre
      {0.75, {50, 25, 13, 255}},   // a quarter of the way: 12.5 rounds up
      {1.0, {100, 50, 25, 255}},   // halfway
      {1.5, {200, 100, 50, 255}},  // on the second centre
      {2.0, {200, 100, 50, 255}},  // beyond it
  };
  for (const Case& c : cases) EXPECT_EQ(render::sampleBilinear(picture, c.sx, 0.5), c.expected) << "sx " << c.sx;
}

TEST(SampleBilinear, ReadsBgraPicturesStoredBottomRowFirst) {
  // Stored row 0 is the lowest: blue at the bottom, red at the top.
  const std::uint8_t bgra[] = {255, 0, 0, 255, 0, 0, 255, 128};
  render::PictureView picture{bgra, 1, 2, render::ChannelOrder::kBgra, true};
  EXPECT_EQ(render::sampleBilinear(picture, 0.5, 0.5), (std::array<std::uint8_t, 4>{255, 0, 0, 128})) << "top";
  EXPECT_EQ(render::sampleBilinear(picture, 0.5, 1.5), (std::array<std::uint8_t, 4>{0, 0, 255, 255})) << "bottom";
}

TEST(DisplayAdjust, BrightnessAndContrastFollowTheirCurvesFadeMakesTransparent) {
  render::ToneTable neutral = render::toneTable(50, 50);
  for (int n = 0; n < 256; ++n) ASSERT_EQ(neutral[static_cast<std::size_t>(n)], n);
  EXPECT_TRUE(render::isNeutralTone(50, 50));
  EXPECT_FALSE(render::isNeutralTone(51, 50));

  struct Case {
    int brightness, contrast;  // the settings
    int in, out;               // one value through the table
  };
  const Case cases[] = {
      {75, 50, 0, 0},      // black stays black under the gamma curve
      {75, 50, 64, 128},   // brighter: gamma 1/2
      {75, 50, 128, 181},
      {75, 50, 255, 255},  // white stays white
      {50, 75, 64, 37},    // more contrast: pushed away from 128
      {50, 75, 128, 128},
      {50, 75, 192, 219},
      {50, 25, 255, 254},  // less contrast: drawn towards 128
      {50, 0, 10, 128},    // flat mid-grey
      {50, 0, 250, 128},
      {60, 50, 200, 212},  // between two points of the brightness curve
      {50, 150, 100, 1},   // above 100 acts as 100: nearly a step at 128
      {-20, 50, 200, 0},   // below 0 acts as 0: all but white goes black
  };
  for (const Case& c : cases)
    EXPECT_EQ(render::toneTable(c.brightness, c.contrast)[static_cast<std::size_t>(c.in)], c.out)
        << c.brightness << ", " << c.contrast << " at " << c.in;

  const std::pair<int, int> fades[] = {{0, 255}, {1, 252}, {50, 128}, {99, 3}, {100, 0}, {130, 0}, {-5, 255}};
  for (auto [fade, opacity] : fades) EXPECT_EQ(render::fadeOpacity(fade), opacity) << "fade " << fade;
}

// A 4 x 2 picture in four colours, to see where each pixel lands.
struct Quad {
  std::vector<std::uint8_t> rgba;  // rows top to bottom
  Quad() {
    const Rgb colours[8] = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0},
                            {0, 10, 0}, {0, 20, 0}, {0, 30, 0}, {0, 40, 0}};
    for (const Rgb& c : colours) rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
  }
  render::PictureView view() const { return {rgba.data(), 4, 2, render::ChannelOrder::kRgba, false}; }
};

TEST(DrawPicture, PutsEachPixelWhereThePlacementSaysAtOnePixelAUnit) {
  Quad quad;
  render::Canvas canvas(8, 6, {1, 2, 3});
  // Drawing (2, 1)-(6, 3) at one pixel a unit, drawing y 0 at the canvas bottom.
  render::ViewTransform t = render::anchoredTransform(0, 0, 0, 6, 1);
  render::Placement placement{2, 1, 4, 0, 0, 2};
  EXPECT_EQ(render::drawPicture(canvas, canvas.bounds(), t, quad.view(), placement, {}), 8);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      Rgb expected{1, 2, 3};
      if (x >= 2 && x < 6 && y == 3) expected = Rgb{static_cast<std::uint8_t>((x - 1) * 10), 0, 0};  // top row
      if (x >= 2 && x < 6 && y == 4) expected = Rgb{0, static_cast<std::uint8_t>((x - 1) * 10), 0};  // bottom row
      EXPECT_EQ(canvas.at(x, y), expected) << x << ", " << y;
    }
}

TEST(DrawPicture, TurnedPlacementClipAndDegenerateCases) {
  Quad quad;
  render::ViewTransform t = render::anchoredTransform(0, 0, 0, 8, 1);
  {
    // Turned a quarter left: the picture's width runs up, its height to the left.
    render::Canvas canvas(8, 8, {0, 0, 0});
    render::drawPicture(canvas, canvas.bounds(), t, quad.view(), {4, 0, 0, 4, -2, 0}, {});
    EXPECT_EQ(canvas.at(3, 7), (Rgb{0, 10, 0})) << "the picture's lower-left pixel at the corner";
    EXPECT_EQ(canvas.at(2, 7), (Rgb{10, 0, 0})) << "its upper-left pixel beside it";
    EXPECT_EQ(canvas.at(3, 4), (Rgb{0, 40, 0})) << "its lower-right pixel four rows up";
  }
  {
    render::Canvas canvas(8, 8, {0, 0, 0});
    render::PixelRect clip{3, 0, 2, 8};
    EXPECT_EQ(render::drawPicture(canvas, clip, t, quad.view(), {2, 1, 4, 0, 0, 2}, {}), 4);
    EXPECT_EQ(canvas.at(2, 5), (Rgb{0, 0, 0})) << "outside the clip";
    EXPECT_EQ(canvas.at(3, 5), (Rgb{20, 0, 0}));
  }
  render::Canvas canvas(8, 8, {0, 0, 0});
  EXPECT_EQ(render::drawPicture(canvas, canvas.bounds(), t, quad.view(), {0, 0, 4, 0, 8, 0}, {}), 0) << "no area";
  render::PictureView empty{nullptr, 4, 2, render::ChannelOrder::kRgba, false};
  EXPECT_EQ(render::drawPicture(canvas, canvas.bounds(), t, empty, {0, 0, 4, 0, 0, 2}, {}), 0) << "no pixels";
  EXPECT_EQ(render::drawPicture(canvas, canvas.bounds(), t, quad.view(), {100, 100, 4, 0, 0, 2}, {}), 0)
      << "off the canvas";
}

TEST(DrawPicture, AlphaOpacityAndTonesDecideWhatReachesTheCanvas) {
  const std::uint8_t rgba[] = {200, 100, 0, 128, 200, 100, 0, 0};  // half and fully transparent
  render::PictureView picture{rgba, 2, 1, render::ChannelOrder::kRgba, false};
  render::ToneTable brighter = render::toneTable(60, 50);
  struct Case {
    const char* name;
    render::PictureStyle style;  // how it is drawn
    Rgb left, right;             // the two canvas pixels after drawing over (0, 0, 100)
  };
  const Case cases[] = {
      {"blend", {nullptr, 255, render::AlphaUse::kBlend}, {100, 50, 50}, {0, 0, 100}},
      {"threshold", {nullptr, 255, render::AlphaUse::kThreshold}, {200, 100, 0}, {0, 0, 100}},
      {"ignore", {nullptr, 255, render::AlphaUse::kIgnore}, {200, 100, 0}, {200, 100, 0}},
      {"faded", {nullptr, 128, render::AlphaUse::kIgnore}, {100, 50, 50}, {100, 50, 50}},
      {"tones", {&brighter, 255, render::AlphaUse::kIgnore}, {212, 125, 0}, {212, 125, 0}},
  };
  render::ViewTransform t = render::anchoredTransform(0, 0, 0, 1, 1);
  for (const Case& c : cases) {
    render::Canvas canvas(2, 1, {0, 0, 100});
    render::drawPicture(canvas, canvas.bounds(), t, picture, {0, 0, 2, 0, 0, 1}, c.style);
    EXPECT_EQ(canvas.at(0, 0), c.left) << c.name;
    EXPECT_EQ(canvas.at(1, 0), c.right) << c.name;
  }
}

TEST(DrawOutline, LiesOnTheOutermostPixelsOfThePlacement) {
  render::Canvas canvas(8, 6, {0, 0, 0});
  render::ViewTransform t = render::anchoredTransform(0, 0, 0, 6, 1);
  render::drawOutline(canvas, canvas.bounds(), t, {2, 1, 4, 0, 0, 3}, {9, 9, 9});
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 2 && y < 5;
      bool edge = inside && (x == 2 || x == 5 || y == 2 || y == 4);
      EXPECT_EQ(canvas.at(x, y), edge ? (Rgb{9, 9, 9}) : (Rgb{0, 0, 0})) << x << ", " << y;
    }
}

TEST(PageGeometry, SizesThePageAndPlacesTheAreaByScale) {
  render::PageRequest fitted;
  fitted.minX = 0;
  fitted.minY = 0;
  fitted.maxX = 100;
  fitted.maxY = 20;
  fitted.paperWidthMm = 254;
  fitted.paperHeightMm = 127;
  fitted.dpi = 100;  // a 1000 x 500 page
  auto page = render::pageGeometry(fitted);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->width, 1000);
  EXPECT_EQ(page->height, 500);
  EXPECT_DOUBLE_EQ(page->pixelsPerUnit, 10) << "the width limits the fit";
  EXPECT_DOUBLE_EQ(page->transform.toPixelX(50), 500);
  EXPECT_DOUBLE_EQ(page->transform.toPixelY(10), 250) << "the area's centre at the page's centre";

  render::PageRequest fixed = fitted;
  fixed.fit = false;
  fixed.paperUnits = 1;
  fixed.drawingUnits = 4;
  EXPECT_DOUBLE_EQ(render::pageGeometry(fixed)->pixelsPerUnit, 100 / 25.4 / 4) << "1 mm per 4 units";
  fixed.inches = true;
  EXPECT_DOUBLE_EQ(render::pageGeometry(fixed)->pixelsPerUnit, 25) << "1 inch per 4 units";

  render::PageRequest bad = fitted;
  bad.maxX = bad.minX;
  EXPECT_FALSE(render::pageGeometry(bad)) << "an area of no width";
  bad = fitted;
  bad.dpi = 2401;
  EXPECT_FALSE(render::pageGeometry(bad));
  bad = fitted;
  bad.paperWidthMm = 25.4 * 300;  // 30000 pixels at 100 dpi
  EXPECT_FALSE(render::pageGeometry(bad));
  bad = fitted;
  bad.fit = false;
  bad.drawingUnits = 0;
  EXPECT_FALSE(render::pageGeometry(bad));
}

// A line whose ends lie far beyond the canvas (a deep zoom) still draws the
// part that crosses it; a line wholly outside draws nothing.
TEST(DrawLine, DrawsTheCrossingPartOfALineFarBeyondTheCanvas) {
  render::Canvas canvas(10, 10, Rgb{0, 0, 0});
  render::ViewTransform t{1, 0, 10};  // drawing y up, row 0 at y = 10
  render::drawLine(canvas, canvas.bounds(), t, {-1e12, 4.5}, {1e12, 4.5}, Rgb{255, 0, 0});
  for (int x = 0; x < 10; ++x) EXPECT_EQ(canvas.at(x, 5), (Rgb{255, 0, 0})) << x;
  render::drawLine(canvas, canvas.bounds(), t, {-1e12, 40}, {1e12, 40}, Rgb{0, 255, 0});
  int green = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) green += canvas.at(x, y) == Rgb{0, 255, 0};
  EXPECT_EQ(green, 0);
}

// A polygon fills the pixels whose centres lie inside it (even-odd), and a
// drawing clipped to a polygon keeps the pixels outside it as they were.
TEST(ClipRegion, FillsAndClipsByPixelCentres) {
  render::Canvas canvas(8, 8, Rgb{0, 0, 0});
  render::ViewTransform t{1, 0, 8};
  // A triangle with its right angle at pixel row 7's bottom-left corner.
  render::fillPolygon(canvas, canvas.bounds(), t, {{0, 0}, {8, 0}, {0, 8}}, Rgb{9, 9, 9});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Centre (x + 0.5, 7.5 - y) in drawing units; inside when x + 0.5 + 7.5 - y < 8.
      bool inside = x + 0.5 + (7.5 - y) < 8;
      EXPECT_EQ(canvas.at(x, y) == (Rgb{9, 9, 9}), inside) << x << ", " << y;
    }
  render::Canvas clipped(8, 8, Rgb{0, 0, 0});
  render::ClipRegion region{clipped.bounds(), {render::toPixels(t, {{2, 2}, {6, 2}, {6, 6}, {2, 6}})}};
  render::drawClipped(clipped, region, [&](const render::PixelRect& rect) { clipped.fill(rect, Rgb{1, 2, 3}); });
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(clipped.at(x, y) == (Rgb{1, 2, 3}), x >= 2 && x < 6 && y >= 2 && y < 6) << x << ", " << y;
}

}  // namespace
