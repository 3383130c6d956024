// The pure view computations: the screen rectangle, the window of a floating
// viewport and the choice among several, and the visible pixel rectangle.
#include "session/view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// NaN compares false with everything, so a guard written as "value <= 0" would let it through. The
// cases using it demand a guard that catches it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An absolute tolerance suits coordinates that should be zero, where a relative one would allow no
// rounding at all.
void expectRect(const ViewRect& got, const ViewRect& want) {
  EXPECT_NEAR(got.minX, want.minX, 1e-9);
  EXPECT_NEAR(got.minY, want.minY, 1e-9);
  EXPECT_NEAR(got.maxX, want.maxX, 1e-9);
  EXPECT_NEAR(got.maxY, want.maxY, 1e-9);
}

// ---- screenViewRect ----

struct ScreenCase {
  // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
  // digits and underscores.
  std::string name;
  // Centre and height are in drawing units, the screen size in pixels. The view's width is not
  // given, as it follows from the screen's proportions.
  double cx, cy, viewHeight, screenW, screenH;
  bool valid;
  ViewRect rect;         // when valid
  double pixelsPerUnit;  // when valid
};
// GoogleTest finds this by argument lookup and prints the name on failure; otherwise it would dump
// the struct's raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenRect : public ::testing::TestWithParam<ScreenCase> {};

// The outputs start with negative values that no valid case expects, so the same variables show
// both a right result and an untouched one.
TEST_P(ScreenRect, FollowsCentreHeightAndScreenProportions) {
  const ScreenCase& c = GetParam();
  ViewRect rect{-1, -2, -3, -4};
  double ppu = -5;
  ASSERT_EQ(screenViewRect(c.cx, c.cy, c.viewHeight, c.screenW, c.screenH, rect, ppu), c.valid);
  if (c.valid) {
    expectRect(rect, c.rect);
    EXPECT_DOUBLE_EQ(ppu, c.pixelsPerUnit);
  } else {
    expectRect(rect, {-1, -2, -3, -4});
    EXPECT_EQ(ppu, -5) << "outputs stay unchanged on failure";
  }
}

// In the tall case 600 rows over 10 units give 60 pixels a unit, and 300 columns then show 5
// units, hence ±2.5 around 0. Each failing case spoils one input and keeps the others usable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenRect,
    ::testing::Values(ScreenCase{"Wide1600x800", 500, 300, 100, 1600, 800, true, {400, 250, 600, 350}, 8},
                      ScreenCase{"Tall300x600", 0, 0, 10, 300, 600, true, {-2.5, -5, 2.5, 5}, 60},
                      ScreenCase{"ZeroViewHeight", 0, 0, 0, 800, 600, false, {}, 0},
                      ScreenCase{"NegativeViewHeight", 0, 0, -4, 800, 600, false, {}, 0},
                      ScreenCase{"ZeroScreenWidth", 0, 0, 10, 0, 600, false, {}, 0},
                      ScreenCase{"ZeroScreenHeight", 0, 0, 10, 800, 0, false, {}, 0},
                      ScreenCase{"NaNHeight", 0, 0, kNaN, 800, 600, false, {}, 0},
                      ScreenCase{"InfiniteCentre", kInf, 0, 10, 800, 600, false, {}, 0}),
    [](const auto& info) { return info.param.name; });

// ---- floating viewports ----

// Paper-space screen (0,0)-(200,100) at 4 pixels a unit.
constexpr ViewRect kPaperScreen{0, 0, 200, 100};
// Screen pixels for one paper unit. A viewport's own scale is this divided by its model units a
// paper unit: 4 / 2 = 2 for inner and 4 / 0.5 = 8 for edge.
constexpr double kPaperScale = 4;

// Centre (30,25), 40 x 30 paper units, 60 model units high (2 model units a
// paper unit), looking at model (100,50): wholly on screen, overlap 1200.
FloatingViewport inner(int number = 2) { return {number, 30, 25, 40, 30, 60, 100, 50, 0}; }
// Centre (190,50), 40 x 80 paper units, 40 model units high (0.5 a paper
// unit), looking at model (0,0): columns 170..200 of it on screen, overlap 2400.
FloatingViewport edge(int number = 3) { return {number, 190, 50, 40, 80, 40, 0, 0, 0}; }

struct WindowCase {
  std::string name;
  FloatingViewport viewport;
  // When false, the three fields below are placeholders that are not compared.
  bool qualifies;
  ViewRect window;
  double pixelsPerUnit;
  // Overlap with the paper screen in square paper units, not model units, so viewports of
  // different scales can be compared.
  double area;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class ViewportWindowCases : public ::testing::TestWithParam<WindowCase> {};

// Only the return value is checked for a viewport that does not qualify; what the output then
// holds is left open.
TEST_P(ViewportWindowCases, MapsTheOverlapOrTheTwistedSquare) {
  const WindowCase& c = GetParam();
  ViewportWindow out;
  ASSERT_EQ(floatingViewportWindow(c.viewport, kPaperScreen, kPaperScale, out), c.qualifies);
  if (!c.qualifies) return;
  expectRect(out.window, c.window);
  EXPECT_DOUBLE_EQ(out.pixelsPerUnit, c.pixelsPerUnit);
  EXPECT_DOUBLE_EQ(out.overlapArea, c.area);
}

// Works on a copy, as the two helpers below do, so a case changes one aspect of inner or edge and
// leaves the rest as described above.
FloatingViewport with(FloatingViewport v, double twist) {
  v.twistAngle = twist;
  return v;
}
// Width and height are paper units and viewHeight is model units, so changing height alone also
// changes the scale.
FloatingViewport sized(FloatingViewport v, double width, double height, double viewHeight) {
  v.width = width;
  v.height = height;
  v.viewHeight = viewHeight;
  return v;
}
// Moves the viewport on the paper only; the model point it looks at stays the same.
FloatingViewport at(FloatingViewport v, double x, double y) {
  v.centerX = x;
  v.centerY = y;
  return v;
}
// The first 0.5 halves the paper diagonal and the second is edge's model units a paper unit,
// giving about 22.36.
const double kEdgeHalfDiagonal = std::hypot(40.0, 80.0) * 0.5 * 0.5;

// Edge counts 30 x 80 = 2400, not its full 40 x 80, and keeps that area when twisted although its
// window is then the whole square. A twist of 1e-9 still counts as none, 1.5e-9 does not. Centred
// at 220, inner spans 200..240 and shares only the line x = 200 with the screen, and an overlap
// without area does not qualify.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewportWindowCases,
    ::testing::Values(
        WindowCase{"WhollyOnScreen", inner(), true, {60, 20, 140, 80}, 2, 1200},
        WindowCase{"OnlyTheVisiblePartIsMapped", edge(), true, {-10, -20, 5, 20}, 8, 2400},
        WindowCase{"TwistAtToleranceMapsTheOverlap", with(edge(), 1e-9), true, {-10, -20, 5, 20}, 8, 2400},
        WindowCase{"TwistedTakesTheWholeSquare",
                   with(edge(), 1.5e-9),
                   true,
                   {-kEdgeHalfDiagonal, -kEdgeHalfDiagonal, kEdgeHalfDiagonal, kEdgeHalfDiagonal},
                   8,
                   2400},
        WindowCase{"NegativeTwistToo",
                   with(edge(), -0.5),
                   true,
                   {-kEdgeHalfDiagonal, -kEdgeHalfDiagonal, kEdgeHalfDiagonal, kEdgeHalfDiagonal},
                   8,
                   2400},
        WindowCase{"PaperSpaceViewportNumberOne", inner(1), false, {}, 0, 0},
        WindowCase{"NumberUnknown", inner(-1), false, {}, 0, 0},
        WindowCase{"ZeroWidth", sized(inner(), 0, 30, 60), false, {}, 0, 0},
        WindowCase{"ZeroHeight", sized(inner(), 40, 0, 60), false, {}, 0, 0},
        WindowCase{"ZeroViewHeight", sized(inner(), 40, 30, 0), false, {}, 0, 0},
        WindowCase{"OffScreen", at(inner(), 400, 25), false, {}, 0, 0},
        WindowCase{"OnlyTouchingTheScreenEdge", at(inner(), 220, 25), false, {}, 0, 0}),
    [](const auto& info) { return info.param.name; });

// A viewport's interior: one screen pixel (a quarter of a paper unit here)
// inside each edge, cut to the screen; a twisted viewport keeps its square.
struct InteriorCase {
  std::string name;
  FloatingViewport viewport;
  // False when no interior is left or the viewport does not qualify; the window and the flag are
  // then not compared.
  bool shows;
  ViewRect window;
  // True where the window is the part inside the border, even for a viewport wholly on screen, and
  // false for a twisted one that keeps its square.
  bool clipped;
};
void PrintTo(const InteriorCase& c, std::ostream* os) { *os << c.name; }

class ViewportInteriorCases : public ::testing::TestWithParam<InteriorCase> {};

// The scale is expected from the viewport's full height, for inner 4 * 30 / 60 = 2, so taking off
// the border or cutting at the screen must not change it.
TEST_P(ViewportInteriorCases, StaysOnePixelInsideTheBorder) {
  const InteriorCase& c = GetParam();
  ScreenView out;
  ASSERT_EQ(floatingViewportInterior(c.viewport, kPaperScreen, kPaperScale, out), c.shows);
  if (!c.shows) return;
  EXPECT_EQ(out.viewport, c.viewport.number);
  EXPECT_NEAR(out.window.minX, c.window.minX, 1e-5);
  EXPECT_NEAR(out.window.minY, c.window.minY, 1e-5);
  EXPECT_NEAR(out.window.maxX, c.window.maxX, 1e-5);
  EXPECT_NEAR(out.window.maxY, c.window.maxY, 1e-5);
  EXPECT_DOUBLE_EQ(out.pixelsPerUnit, kPaperScale * c.viewport.height / c.viewport.viewHeight);
  EXPECT_EQ(out.clipped, c.clipped);
}

// For edge, a quarter paper unit is 0.125 model units, so -10 becomes -9.875 and ±20 becomes
// ±19.875. The right side stays 5, because the screen ends at 200, before the inset border at
// 209.75. In NoInterior, 0.4 paper units are 1.6 pixels, less than the two taken off.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewportInteriorCases,
    ::testing::Values(
        // Half a model unit (a quarter paper unit at 2 model units a paper unit) inside each edge.
        InteriorCase{"WhollyOnScreen", inner(), true, {60.5, 20.5, 139.5, 79.5}, true},
        // Cut by the screen's right edge, where no border shows.
        InteriorCase{"CutByTheScreen", edge(), true, {-9.875, -19.875, 5, 19.875}, true},
        InteriorCase{"Twisted",
                     with(edge(), 0.5),
                     true,
                     {-kEdgeHalfDiagonal, -kEdgeHalfDiagonal, kEdgeHalfDiagonal, kEdgeHalfDiagonal},
                     false},
        // Two pixels wide: its borders are all there is of it.
        InteriorCase{"NoInterior", sized(inner(), 0.4, 30, 60), false, {}, false},
        InteriorCase{"OffScreen", at(inner(), 400, 25), false, {}, false},
        InteriorCase{"PaperSpaceViewportNumberOne", inner(1), false, {}, false}),
    [](const auto& info) { return info.param.name; });

// The rectangle and scale go in as the paper screen and come back as the model window, so the
// rectangle has to be set to the screen again before each call.
TEST(FloatingViewportChoice, LargestOverlapWinsAndTiesGoToTheFirstMet) {
  ViewRect rect = kPaperScreen;
  double ppu = kPaperScale;
  ASSERT_TRUE(lookThroughFloatingViewports({inner(), edge()}, rect, ppu));
  expectRect(rect, {-10, -20, 5, 20});
  EXPECT_DOUBLE_EQ(ppu, 8);

  // Two viewports of equal overlap: the first in the list is used, whichever it is.
  FloatingViewport twin = inner(4);
  // The twin keeps inner's place and size on paper, so both overlap by 1200, but it looks at
  // (0,0). The window then tells which was chosen: ±40 by ±30 for the twin, (60,20)-(140,80) for
  // inner.
  twin.modelCenterX = 0;
  twin.modelCenterY = 0;
  rect = kPaperScreen;
  ppu = kPaperScale;
  ASSERT_TRUE(lookThroughFloatingViewports({twin, inner()}, rect, ppu));
  expectRect(rect, {-40, -30, 40, 30});
  rect = kPaperScreen;
  ASSERT_TRUE(lookThroughFloatingViewports({inner(), twin}, rect, ppu));
  expectRect(rect, {60, 20, 140, 80});
}

// An empty list and a list with only unfit viewports must act alike: false, with the paper screen
// and its scale kept. The three fail for different reasons: number 1, no view height, and a place
// off the screen.
TEST(FloatingViewportChoice, NoQualifyingViewportKeepsTheScreen) {
  ViewRect rect = kPaperScreen;
  double ppu = kPaperScale;
  EXPECT_FALSE(lookThroughFloatingViewports({}, rect, ppu));
  EXPECT_FALSE(lookThroughFloatingViewports({inner(1), sized(edge(), 40, 80, 0), at(inner(), -100, -100)}, rect, ppu));
  expectRect(rect, kPaperScreen);
  EXPECT_EQ(ppu, kPaperScale);
}

// ---- computeVisiblePixelRect ----

struct PixelCase {
  std::string name;
  // In plane units with V growing upwards, while the expected pixel rows count downwards from the
  // image's top.
  PlaneRect visible;
  // The image's lower left corner and its size, in the same plane units as the visible rectangle.
  double originU, originV, widthUnits, heightUnits;
  std::int32_t imageWidth, imageHeight;
  // False when no pixel is visible or an input is unusable; the expected rectangle is then
  // ignored.
  bool visibleAny;
  PixelRect want;
};
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class VisiblePixels : public ::testing::TestWithParam<PixelCase> {};

// A case without visible pixels expects the starting values of -7 back, so the same four checks
// also prove that a failed call leaves the output alone.
TEST_P(VisiblePixels, CoversTheVisiblePartInWholePixelsCountedFromTheTop) {
  const PixelCase& c = GetParam();
  PixelRect out{-7, -7, -7, -7};
  ASSERT_EQ(computeVisiblePixelRect(c.visible, c.originU, c.originV, c.widthUnits, c.heightUnits, c.imageWidth,
                                    c.imageHeight, out),
            c.visibleAny);
  const PixelRect want = c.visibleAny ? c.want : PixelRect{-7, -7, -7, -7};
  EXPECT_EQ(out.x, want.x);
  EXPECT_EQ(out.y, want.y);
  EXPECT_EQ(out.width, want.width);
  EXPECT_EQ(out.height, want.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VisiblePixels,
    ::testing::Values(
        PixelCase{"WholeImage", {-5, -5, 1000, 1000}, 0, 0, 100, 100, 4000, 2000, true, {0, 0, 4000, 2000}},
        PixelCase{"RowsFromTheTop", {25, 60, 50, 80}, 0, 0, 100, 100, 4000, 2000, true, {1000, 400, 1000, 400}},
        PixelCase{"WidenedToWholePixels", {0.3, 0.3, 0.6, 0.6}, 0, 0, 10, 10, 10, 10, true, {0, 9, 1, 1}},
        PixelCase{"StraddlingPixelEdges", {1.5, 2.5, 4.5, 7.5}, 0, 0, 10, 10, 10, 10, true, {1, 2, 4, 6}},
        PixelCase{"OffsetOrigin", {15, 25, 20, 30}, 10, 20, 10, 10, 100, 100, true, {50, 0, 50, 50}},
        PixelCase{"TouchingTheRightEdge", {100, 0, 200, 100}, 0, 0, 100, 100, 4000, 2000, false, {}},
        PixelCase{"TouchingTheTopEdge", {0, 100, 100, 150}, 0, 0, 100, 100, 4000, 2000, false, {}},
        PixelCase{"LeftOfTheImage", {-50, 0, -1, 100}, 0, 0, 100, 100, 4000, 2000, false, {}},
        PixelCase{"EmptyVisibleRect", {10, 10, 10, 20}, 0, 0, 100, 100, 4000, 2000, false, {}},
        PixelCase{"NoImageWidth", {0, 0, 100, 100}, 0, 0, 100, 100, 0, 2000, false, {}},
        PixelCase{"NoImageHeight", {0, 0, 100, 100}, 0, 0, 100, 100, 4000, 0, false, {}},
        PixelCase{"NoWidthUnits", {0, 0, 100, 100}, 0, 0, 0, 100, 4000, 2000, false, {}},
        PixelCase{"NegativeHeightUnits", {0, 0, 100, 100}, 0, 0, 100, -1, 4000, 2000, false, {}},
        PixelCase{"NaNVisible", {kNaN, 0, 100, 100}, 0, 0, 100, 100, 4000, 2000, false, {}},
        PixelCase{"UnboundedVisible", {-kInf, -kInf, kInf, kInf}, 0, 0, 100, 100, 4000, 2000, true, {0, 0, 4000, 2000}},
        PixelCase{"InfiniteWidthUnits", {0, 0, 100, 100}, 0, 0, kInf, 100, 4000, 2000, false, {}},
        PixelCase{"NaNOrigin", {0, 0, 100, 100}, kNaN, 0, 100, 100, 4000, 2000, false, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

// The vectors u and v span the whole image from its origin, so their lengths are its size on the
// plane.
struct PlaneCase {
  const char* name;
  AcGePoint3d origin;
  AcGeVector3d u, v;
  double minX, minY, maxX, maxY;          // the drawing rectangle
  // Distances along u and v in drawing units, not fractions: half of a 100 unit edge is 50.
  double minU, minV, maxU, maxV;          // its plane rectangle
};

// A point origin + a u + b v lies at (a |u|, b |v|) on the plane, whatever
// the angle between u and v: sheared and mirrored images map exactly.
const PlaneCase kPlanes[] = {
    {"Upright", {10, 20, 0}, {100, 0, 0}, {0, 50, 0}, 10, 20, 60, 45, 0, 0, 50, 25},
    {"Mirrored", {0, 100, 0}, {100, 0, 0}, {0, -100, 0}, 0, 50, 100, 100, 0, 0, 100, 50},
    // Columns lean: v = (50, 100). The point (50, 100) is origin + v: U 0, V |v|.
    {"Sheared", {0, 0, 0}, {100, 0, 0}, {50, 100, 0}, 50, 100, 50, 100, 0, 111.80339887498948, 0,
     111.80339887498948},
};

class ImagePlane : public ::testing::TestWithParam<PlaneCase> {};

// In the mirrored case v points down from y = 100, so the drawing's top edge becomes V 0 and y =
// 50 becomes V 50. Minimum and maximum have to be sorted after the mapping, not carried over from
// the drawing.
TEST_P(ImagePlane, MapsAlongTheImagesOwnAxes) {
  const PlaneCase& c = GetParam();
  const PlaneRect plane = projectOntoImagePlane(c.minX, c.minY, c.maxX, c.maxY, c.origin, c.u, c.v);
  EXPECT_NEAR(plane.minU, c.minU, 1e-9);
  EXPECT_NEAR(plane.minV, c.minV, 1e-9);
  EXPECT_NEAR(plane.maxU, c.maxU, 1e-9);
  EXPECT_NEAR(plane.maxV, c.maxV, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Projection, ImagePlane, ::testing::ValuesIn(kPlanes),
                         [](const auto& info) { return std::string(info.param.name); });

// The vectors (1,1) and (2,2) are parallel: 1 * 2 - 1 * 2 = 0, so a point has no unique position
// along them. The test does not fix what the projection returns, only that computeVisiblePixelRect
// then finds no pixels, though the image size passed to it is valid.
TEST(ImagePlaneProjection, AParallelogramWithoutAreaGivesNothing) {
  const PlaneRect plane = projectOntoImagePlane(0, 0, 1, 1, {0, 0, 0}, {1, 1, 0}, {2, 2, 0});
  PixelRect out{};
  EXPECT_FALSE(computeVisiblePixelRect(plane, 0, 0, 1, 1, 10, 10, out));
}

}  // namespace
