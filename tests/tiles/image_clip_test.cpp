// An image's clip boundary in drawing units and cut to plot tiles: the
// pixel-centre convention of the boundary, rotated and scaled images, and
// tiles the boundary covers wholly, partly or not at all.
#include "tiles/image_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

double area(const std::vector<ClipPoint>& p) {
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i) twice += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  return std::fabs(twice) / 2;
}

TEST(ImageClipInDrawing, TheWholeImageIsItsFrame) {
  // A 100 x 50 image two units a pixel at (10, 20): its pixel edges are -0.5 and 99.5.
  const auto p = clipPolygonInDrawing({{-0.5, -0.5}, {99.5, 49.5}}, 100, 50, {10, 20}, {200, 0}, {0, 100});
  ASSERT_EQ(p.size(), 4u);
  EXPECT_DOUBLE_EQ(p[0].x, 10);
  EXPECT_DOUBLE_EQ(p[0].y, 20);
  EXPECT_DOUBLE_EQ(p[2].x, 210);
  EXPECT_DOUBLE_EQ(p[2].y, 120);
}

TEST(ImageClipInDrawing, APolygonFollowsARotatedImage) {
  // Turned a quarter: the width runs up, the height to the left.
  const auto p = clipPolygonInDrawing({{-0.5, -0.5}, {9.5, -0.5}, {-0.5, 9.5}}, 10, 10, {0, 0}, {0, 10}, {-10, 0});
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[1].x, 0, 1e-12);
  EXPECT_NEAR(p[1].y, 10, 1e-12);
  EXPECT_NEAR(p[2].x, -10, 1e-12);
  EXPECT_NEAR(p[2].y, 0, 1e-12);
}

TEST(ImageClipInDrawing, UnusableBoundariesGiveNothing) {
  EXPECT_TRUE(clipPolygonInDrawing({{0, 0}}, 10, 10, {0, 0}, {10, 0}, {0, 10}).empty());
  EXPECT_TRUE(clipPolygonInDrawing({{0, 0}, {0, 5}}, 10, 10, {0, 0}, {10, 0}, {0, 10}).empty()) << "no area";
  EXPECT_TRUE(clipPolygonInDrawing({{0, 0}, {5, 5}}, 0, 10, {0, 0}, {10, 0}, {0, 10}).empty()) << "no size";
  EXPECT_TRUE(clipPolygonInDrawing({{0, 0}, {NAN, 5}, {5, 0}}, 10, 10, {0, 0}, {10, 0}, {0, 10}).empty());
}

// A boundary cut to a tile's rectangle. Thread-safety: a plain value.
struct TileCase {
  std::string name;                // readable test name
  std::vector<ClipPoint> boundary; // two corners or a polygon
  double rect[4];                  // the tile's rectangle
  double area;                     // of what is left; 0: nothing
};

class ClipToTile : public ::testing::TestWithParam<TileCase> {};

TEST_P(ClipToTile, KeepsThePartOnTheTile) {
  const TileCase& c = GetParam();
  const auto left = clipPolygonToRect(c.boundary, c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
  if (c.area == 0) {
    EXPECT_TRUE(left.empty());
    return;
  }
  EXPECT_NEAR(area(left), c.area, 1e-9);
  for (const ClipPoint& p : left) {
    EXPECT_GE(p.x, c.rect[0] - 1e-12);
    EXPECT_LE(p.x, c.rect[2] + 1e-12);
    EXPECT_GE(p.y, c.rect[1] - 1e-12);
    EXPECT_LE(p.y, c.rect[3] + 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, ClipToTile,
    ::testing::Values(TileCase{"RectangleCoversTheTile", {{0, 0}, {10, 10}}, {2, 2, 4, 4}, 4},
                      TileCase{"RectangleInsideTheTile", {{3, 3}, {5, 4}}, {0, 0, 10, 10}, 2},
                      TileCase{"RectangleOverlapsACorner", {{0, 0}, {6, 6}}, {4, 4, 10, 10}, 4},
                      TileCase{"RectangleMissesTheTile", {{0, 0}, {3, 3}}, {4, 4, 10, 10}, 0},
                      TileCase{"TouchingAlongAnEdgeOnly", {{0, 0}, {4, 4}}, {4, 0, 8, 4}, 0},
                      TileCase{"TriangleCutInHalf", {{0, 0}, {8, 0}, {0, 8}}, {0, 0, 4, 8}, 24},
                      TileCase{"ConcaveLShapeAcrossTwoTiles",
                               {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}},
                               {1, 0, 3, 4},
                               2 * 2 + 1 * 2},
                      TileCase{"ConcavePolygonMissesTheTileInItsNotch",
                               {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}},
                               {2.5, 2.5, 4, 4},
                               0}),
    [](const ::testing::TestParamInfo<TileCase>& info) { return info.param.name; });

}  // namespace
