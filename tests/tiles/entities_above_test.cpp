// What lies above an image and may cover its pictures: the entities after it
// in draw order, and of those the ones whose extents reach into a picture.
#include "tiles/entities_above.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

AcDbObjectId id(int n) { return AcDbObjectId().setFromOldId(n); }

TEST(EntitiesAbove, AreThoseAfterTheImageInDrawOrder) {
  const std::vector<AcDbObjectId> order{id(1), id(2), id(3), id(4)};
  EXPECT_EQ(entitiesAbove(order, id(2)), (std::vector<AcDbObjectId>{id(3), id(4)}));
  EXPECT_TRUE(entitiesAbove(order, id(4)).empty()) << "on top: nothing above";
  EXPECT_EQ(entitiesAbove(order, id(1)), (std::vector<AcDbObjectId>{id(2), id(3), id(4)}));
  EXPECT_TRUE(entitiesAbove(order, id(9)).empty()) << "not in the space";
  EXPECT_TRUE(entitiesAbove(order, AcDbObjectId()).empty());
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct OverCase {
  std::string name;                   // readable test name
  EntityBox entity;                   // an entity above the image (id 7)
  std::vector<DrawingBox> pictures;   // the pictures on screen
  bool drawn;                         // expected: drawn over them
};

class EntitiesOverPictures : public ::testing::TestWithParam<OverCase> {};

TEST_P(EntitiesOverPictures, KeepsWhatMayCoverAPicture) {
  const OverCase& c = GetParam();
  const std::vector<AcDbObjectId> over = entitiesOverPictures({c.entity}, c.pictures);
  EXPECT_EQ(over, c.drawn ? std::vector<AcDbObjectId>{id(7)} : std::vector<AcDbObjectId>{});
}

EntityBox box(double x0, double y0, double x1, double y1) { return {id(7), true, {x0, y0, x1, y1}}; }
const std::vector<DrawingBox> kPicture{{100, 100, 200, 150}};
const std::vector<DrawingBox> kTwoViewports{{100, 100, 200, 150}, {1000, 1000, 1100, 1050}};

INSTANTIATE_TEST_SUITE_P(
    Extents, EntitiesOverPictures,
    ::testing::Values(
        OverCase{"Inside", box(120, 110, 130, 120), kPicture, true},
        OverCase{"CrossingAnEdge", box(50, 120, 150, 120), kPicture, true},
        OverCase{"AroundThePicture", box(0, 0, 1000, 1000), kPicture, true},
        // A horizontal line has no height: it still crosses.
        OverCase{"FlatLineAcross", box(0, 125, 1000, 125), kPicture, true},
        OverCase{"TouchingTheEdge", box(200, 120, 300, 130), kPicture, true},
        OverCase{"JustRightOfIt", box(200.001, 120, 300, 130), kPicture, false},
        OverCase{"BelowIt", box(120, 0, 130, 99), kPicture, false},
        // Past the picture's corner, beyond both of its edges.
        OverCase{"DiagonallyAway", box(201, 151, 300, 300), kPicture, false},
        OverCase{"InTheSecondViewportsPicture", box(1050, 1020, 1060, 1030), kTwoViewports, true},
        OverCase{"BetweenTheViewportsPictures", box(500, 500, 600, 600), kTwoViewports, false},
        OverCase{"NoPictureOnScreen", box(120, 110, 130, 120), {}, false},
        // The host gave no extents: it may lie anywhere, so it is drawn.
        OverCase{"NoExtents", EntityBox{id(7), false, {}}, kPicture, true},
        OverCase{"NaNExtents", box(kNaN, 0, kNaN, 10), kPicture, true},
        OverCase{"InvertedExtents", box(5000, 5000, 0, 0), kPicture, true}),
    [](const ::testing::TestParamInfo<OverCase>& info) { return info.param.name; });

TEST(EntitiesOverPictures, KeepDrawOrderAmongMany) {
  std::vector<EntityBox> above;
  for (int i = 0; i < 6; ++i) above.push_back({id(10 + i), true, {i * 100.0, 0, i * 100.0 + 50, 50}});
  // Pictures over the first, fourth and sixth boxes only.
  const std::vector<DrawingBox> pictures{{510, 10, 520, 20}, {0, 0, 10, 10}, {310, 40, 320, 45}};
  EXPECT_EQ(entitiesOverPictures(above, pictures), (std::vector<AcDbObjectId>{id(10), id(13), id(15)}));
}

}  // namespace
