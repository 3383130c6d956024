// Scene reads: which level serves a magnification, what its pixels are
// (2 x 2 means, bilinear blends from the next finer level), which tiles are
// decoded, and how scene origins and edges are handled.
#include "lti_test_support.h"
#include "sidformat/sid_status.h"

#include <limits>

namespace ltitest {
namespace {


// An odd-sized image (601 x 333: levels 601x333, 301x167, 151x84) and the test's own pyramid of it.
class Pyramid : public ::testing::TestWithParam<LTIDataType> {
 protected:
  void SetUp() override {
    type = GetParam();
    levels.push_back(sampleRaster(601, 333, 2, type));
    levels.push_back(halve(levels[0], type));
    levels.push_back(halve(levels[1], type));
    writeRaster(dir.file("p.sid"), levels[0], type);
    reader = openOk(dir.file("p.sid"));
    ASSERT_TRUE(reader);
  }
  std::vector<std::uint64_t> tiles() const { return lti_test::decodedTilesByLevel(reader.get()); }

  testsupport::TempDir dir;
  LTIDataType type{};
  std::vector<Raster> levels;  // the expected pyramid
  ReaderPtr reader;
};

TEST_P(Pyramid, EachLevelIsTheTwoByTwoMeanOfTheOneAbove) {
  ASSERT_EQ(tiles().size(), 3u);
  for (int k = 1; k < 3; ++k) {
    const Raster& level = levels[static_cast<size_t>(k)];
    const double m = std::ldexp(1.0, -k);
    expectPlanes(readScene(*reader, 0, 0, level.width, level.height, m), type,
                 [&](int i, int j, int b) { return level.at(i, j, b); }, "level " + std::to_string(k));
  }
}

TEST_P(Pyramid, PowersOfTwoCopyTheirLevelAndDecodeOnlyItsTilesThatMeetTheScene) {
  // At 1/2 the scene (200, 100) 50 x 40 lies inside level 1's first 256-pixel tile.
  expectPlanes(readScene(*reader, 200, 100, 50, 40, 0.5), type,
               [&](int i, int j, int b) { return levels[1].at(200 + i, 100 + j, b); }, "mag 1/2");
  EXPECT_EQ(tiles(), (std::vector<std::uint64_t>{0, 1, 0}));
  // Crossing level 1's tile column at 256 meets two tiles.
  expectPlanes(readScene(*reader, 250, 10, 20, 20, 0.5), type,
               [&](int i, int j, int b) { return levels[1].at(250 + i, 10 + j, b); }, "across a tile edge");
  EXPECT_EQ(tiles(), (std::vector<std::uint64_t>{0, 3, 0}));
  expectPlanes(readScene(*reader, 3, 4, 100, 60, 0.25), type,
               [&](int i, int j, int b) { return levels[2].at(3 + i, 4 + j, b); }, "mag 1/4");
  EXPECT_EQ(tiles(), (std::vector<std::uint64_t>{0, 3, 1}));
}

TEST_P(Pyramid, OtherMagnificationsBlendTheNextFinerLevel) {
  // 0.3 lies between 1/2 and 1/4: level 1 serves it; 0.75 lies between 1 and 1/2: level 0.
  const struct {
    double col, row, w, h, mag;
    int level;
  } cases[] = {{10, 20, 120, 70, 0.3, 1}, {300, 200, 90, 40, 0.75, 0}, {0, 0, 180, 100, 0.3, 1}};
  for (const auto& c : cases) {
    const std::vector<std::uint64_t> before = tiles();
    expectPlanes(readScene(*reader, c.col, c.row, c.w, c.h, c.mag), type,
                 [&](int i, int j, int b) {
                   return quantize(bilinear(levels[static_cast<size_t>(c.level)], c.level, c.col, c.row, i, j, b, c.mag),
                                   type);
                 },
                 "mag " + std::to_string(c.mag));
    const std::vector<std::uint64_t> after = tiles();
    for (size_t k = 0; k < after.size(); ++k) {
      if (static_cast<int>(k) != c.level) {
        EXPECT_EQ(after[k], before[k]) << "mag " << c.mag << " decoded level " << k;
      }
    }
    EXPECT_GT(after[static_cast<size_t>(c.level)], before[static_cast<size_t>(c.level)]);
  }
}

TEST_P(Pyramid, MagnificationsBelowTheCoarsestLevelBlendTheCoarsest) {
  // Level 2 is the coarsest; 1/16 and 0.05 are served from it.
  for (double mag : {1.0 / 16, 0.05}) {
    const double w = std::round(601 * mag), h = std::round(333 * mag);
    expectPlanes(readScene(*reader, 0, 0, w, h, mag), type,
                 [&](int i, int j, int b) { return quantize(bilinear(levels[2], 2, 0, 0, i, j, b, mag), type); },
                 "mag " + std::to_string(mag));
  }
  EXPECT_EQ(tiles()[0] + tiles()[1], 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, Pyramid, ::testing::Values(LTI_DATATYPE_UINT8, LTI_DATATYPE_SINT16, LTI_DATATYPE_FLOAT32),
                         [](const auto& info) { return "type" + std::to_string(static_cast<int>(info.param)); });

class SceneEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    pixels = sampleRaster(601, 333, 1, LTI_DATATYPE_UINT8);
    writeRaster(dir.file("e.sid"), pixels, LTI_DATATYPE_UINT8);
    reader = openOk(dir.file("e.sid"));
    ASSERT_TRUE(reader);
  }
  testsupport::TempDir dir;
  Raster pixels;     // full resolution
  ReaderPtr reader;  // open on it
};

TEST_F(SceneEdges, FractionalOriginsRoundToTheNearestPixel) {
  const Planes rounded = readScene(*reader, 10.4, 20.6, 30, 20, 1.0);
  const Planes exact = readScene(*reader, 10, 21, 30, 20, 1.0);
  ASSERT_EQ(rounded.status, 0u);
  EXPECT_EQ(rounded.bands, exact.bands);
  // Sizes round too: 29.6 x 19.5 is a 30 x 20 scene.
  EXPECT_EQ(readScene(*reader, 10, 21, 29.6, 19.5, 1.0).bands, exact.bands);
}

TEST_F(SceneEdges, PixelsJustOutsideTheImageRepeatTheEdge) {
  // At 1/2 the image is 300.5 x 166.5 pixels; a scene to 302 x 168 overhangs by rounding.
  const Raster level1 = halve(pixels, LTI_DATATYPE_UINT8);
  expectPlanes(readScene(*reader, 290, 160, 12, 8, 0.5), LTI_DATATYPE_UINT8,
               [&](int i, int j, int) { return level1.at(std::min(290 + i, 300), std::min(160 + j, 166), 0); },
               "overhang at 1/2");
  // And at full resolution a scene from (-2, -1) repeats column 0 and row 0.
  expectPlanes(readScene(*reader, -2, -1, 6, 4, 1.0), LTI_DATATYPE_UINT8,
               [&](int i, int j, int) { return pixels.at(std::max(i - 2, 0), std::max(j - 1, 0), 0); }, "overhang at 1");
}

TEST_F(SceneEdges, InvalidScenesAndBuffersGiveTheirOwnStatus) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    double col, row, w, h, mag;
    long cols, rows;  // buffer size, -1: the scene's
    LT_STATUS status;
  } cases[] = {
      {"mag 0", 0, 0, 10, 10, 0.0, -1, -1, sidformat::kStsBadMagnification},
      {"mag negative", 0, 0, 10, 10, -0.5, -1, -1, sidformat::kStsBadMagnification},
      {"mag above 1", 0, 0, 10, 10, 1.5, -1, -1, sidformat::kStsBadMagnification},
      {"mag NaN", 0, 0, 10, 10, nan, -1, -1, sidformat::kStsBadMagnification},
      {"mag infinite", 0, 0, 10, 10, inf, -1, -1, sidformat::kStsBadMagnification},
      {"width 0", 0, 0, 0, 10, 1, 0, 10, sidformat::kStsBadSceneSize},
      {"width rounds to 0", 0, 0, 0.4, 10, 1, 0, 10, sidformat::kStsBadSceneSize},
      {"negative height", 0, 0, 10, -3, 1, 10, 0, sidformat::kStsBadSceneSize},
      {"NaN width", 0, 0, nan, 10, 1, 10, 10, sidformat::kStsBadSceneSize},
      {"infinite origin", inf, 0, 10, 10, 1, -1, -1, sidformat::kStsBadSceneSize},
      {"right of the image", 601, 0, 10, 10, 1, -1, -1, sidformat::kStsSceneOutsideImage},
      {"below the image at 1/2", 0, 167, 10, 10, 0.5, -1, -1, sidformat::kStsSceneOutsideImage},
      {"left of the image", -10, 0, 10, 10, 1, -1, -1, sidformat::kStsSceneOutsideImage},
      {"above the image", 0, -20.2, 10, 20, 1, -1, -1, sidformat::kStsSceneOutsideImage},
      {"buffer too narrow", 0, 0, 10, 10, 1, 9, 10, sidformat::kStsBufferSizeMismatch},
      {"buffer too tall", 0, 0, 10, 10, 1, 10, 11, sidformat::kStsBufferSizeMismatch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readScene(*reader, c.col, c.row, c.w, c.h, c.mag, c.cols, c.rows).status, c.status) << c.name;
  }
  // Just inside: the last column at 1/2 is 300 (image 300.5 wide there).
  EXPECT_EQ(readScene(*reader, 300, 0, 1, 1, 0.5).status, 0u);
}

// A corner in the image's last column or row, seen at a magnification where
// rounding it would step onto the edge, reads the last pixel: a region
// inside the image is always readable.
TEST(SceneCorners, CornersInTheLastColumnOrRowAreRead) {
  testsupport::TempDir dir;
  const Raster full = sampleRaster(600, 334, 1, LTI_DATATYPE_UINT8);  // even sides: 299.5 rounds to 300
  writeRaster(dir.file("even.sid"), full, LTI_DATATYPE_UINT8);
  ReaderPtr reader = openOk(dir.file("even.sid"));
  ASSERT_TRUE(reader);
  const Raster level1 = halve(full, LTI_DATATYPE_UINT8);    // 300 x 167
  const Raster level2 = halve(level1, LTI_DATATYPE_UINT8);  // 150 x 84
  const struct {
    const char* name;
    double col, row, w, h, mag;
    const Raster& level;
    int firstCol, firstRow;  // the level pixel expected at the scene's corner
  } cases[] = {
      {"column 599 at 1/2", 599 * 0.5, 10, 1, 3, 0.5, level1, 299, 10},
      {"row 333 at 1/2", 5, 333 * 0.5, 4, 1, 0.5, level1, 5, 166},
      {"column 599 at 1/4", 599 * 0.25, 0, 1, 2, 0.25, level2, 149, 0},
      {"column 598, row 333 at 1/4", 598 * 0.25, 333 * 0.25, 1, 1, 0.25, level2, 149, 83},
  };
  for (const auto& c : cases) {
    expectPlanes(readScene(*reader, c.col, c.row, c.w, c.h, c.mag), LTI_DATATYPE_UINT8,
                 [&](int i, int j, int) {
                   return c.level.at(std::min(c.firstCol + i, c.level.width - 1),
                                     std::min(c.firstRow + j, c.level.height - 1), 0);
                 },
                 c.name);
  }
  // A corner at the edge itself is still outside.
  EXPECT_EQ(readScene(*reader, 300, 0, 1, 1, 0.5).status, sidformat::kStsSceneOutsideImage);
}

TEST_F(SceneEdges, BuffersOfTheWrongLayoutOrWithoutPlanesAreRefused) {
  std::vector<std::uint8_t> plane(100 * 4);
  void* planes[2] = {plane.data(), plane.data()};
  const LizardTech::LTIScene scene(0, 0, 10, 10, 1.0);
  const struct {
    const char* name;
    LizardTech::LTIPixel pixel;
    void* first;
    LT_STATUS status;
  } cases[] = {
      {"two bands", LizardTech::LTIPixel(LTI_DATATYPE_UINT8, 2), plane.data(), sidformat::kStsBufferLayoutMismatch},
      {"16-bit", LizardTech::LTIPixel(LTI_DATATYPE_UINT16, 1), plane.data(), sidformat::kStsBufferLayoutMismatch},
      {"null plane", LizardTech::LTIPixel(LTI_DATATYPE_UINT8, 1), nullptr, sidformat::kStsNullPlane},
  };
  for (const auto& c : cases) {
    planes[0] = c.first;
    LizardTech::LTISceneBuffer buffer(c.pixel, 10, 10, planes);
    EXPECT_EQ(reader->read(scene, buffer), c.status) << c.name;
  }
}

TEST(SceneReads, ReadBeforeInitializeFails) {
  ReaderPtr reader(LizardTech::MrSIDImageReader::create());
  ASSERT_TRUE(reader);
  std::uint8_t plane[4];
  void* planes[1] = {plane};
  LizardTech::LTISceneBuffer buffer(LizardTech::LTIPixel(LTI_DATATYPE_UINT8, 1), 2, 2, planes);
  EXPECT_EQ(reader->read(LizardTech::LTIScene(0, 0, 2, 2, 1), buffer), sidformat::kStsNotInitialized);
  EXPECT_EQ(reader->getWidth(), 0);
  EXPECT_TRUE(lti_test::decodedTilesByLevel(reader.get()).empty());
}

// A wide image whose level 3 (1024 x 75) has four tiles across: a 1/8 read
// decodes only the level-3 tiles that meet the scene, never a finer level,
// never the whole image.
TEST(SceneReads, OneEighthDecodesOnlyTheLevelThreeTilesMeetingTheScene) {
  testsupport::TempDir dir;
  sidfile::ImageSpec spec;
  spec.width = 8192;
  spec.height = 600;
  std::string error;
  ASSERT_TRUE(sidfile::writeStoredPattern(dir.file("w.sid"), spec, "noise", &error)) << error;
  ReaderPtr reader = openOk(dir.file("w.sid"));
  ASSERT_TRUE(reader);
  const struct {
    double col, w, mag;
    std::vector<std::uint64_t> total;  // cumulative tiles per level after the read
  } reads[] = {
      {300, 100, 0.125, {0, 0, 0, 1, 0, 0}},     // inside tile 1
      {500, 30, 0.125, {0, 0, 0, 3, 0, 0}},      // across tiles 1 and 2
      {0, 1024, 0.125, {0, 0, 0, 7, 0, 0}},      // the whole level: all four
      {100, 50, 0.1, {0, 0, 0, 8, 0, 0}},        // 0.1 is served by level 3 too: its columns 125..187, tile 0
      {100, 10, 1.0, {1, 0, 0, 8, 0, 0}},        // full resolution: one level-0 tile
  };
  for (const auto& r : reads) {
    ASSERT_EQ(readScene(*reader, r.col, 0, r.w, 20, r.mag).status, 0u);
    EXPECT_EQ(lti_test::decodedTilesByLevel(reader.get()), r.total) << "read at column " << r.col << " mag " << r.mag;
  }
}

TEST(SceneReads, ProceduralImagesCountTheTilesTheyCompute) {
  testsupport::TempDir dir;
  sidfile::ImageSpec spec;
  spec.width = spec.height = 400000;
  std::string error;
  ASSERT_TRUE(sidfile::writeProcedural(dir.file("p.sid"), spec, "checker", &error)) << error;
  ReaderPtr reader = openOk(dir.file("p.sid"));
  ASSERT_TRUE(reader);
  // Level 3 pixels 300..399 both ways: inside tile (1, 1).
  ASSERT_EQ(readScene(*reader, 300, 300, 100, 100, 0.125).status, 0u);
  std::vector<std::uint64_t> expected(12, 0);
  expected[3] = 1;
  EXPECT_EQ(lti_test::decodedTilesByLevel(reader.get()), expected);
}

}  // namespace
}  // namespace ltitest
