// Where an import places a .sid file and the names it gives it: placement
// from the georeference, the CRS name of a WKT, base and definition names.
#include "plugin/import_placement.h"

#include "inputs/placement_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct PlacementCase {
  const char* name;
  SidGeoreference geo;
  int width, height;
  double scaleX, scaleY, rotationDeg;
  bool useGeoreference;
  double x, y;             // expected lower-left corner
  double ux, uy, vx, vy;   // expected vectors
};

// SidGeoreference: georeferenced, upper-left pixel centre x, y, then the
// column step (xRes, yRot) and the row step (xRot, yRes).
const PlacementCase kPlacements[] = {
    // No georeference: lower-left at the insertion point, a unit per pixel.
    {"plain", {}, 300, 200, 1, 1, 0, true, 0, 0, 300, 0, 0, 200},
    {"plainScaledAndTurned", {}, 100, 50, 2, 3, 90, true, 0, 0, 0, 200, -150, 0},
    // North-up: the centre of the upper-left pixel gives the outer lower-left corner.
    {"northUp", {true, 1000.5, 2000.5, 1, 0, 0, -1}, 10, 20, 1, 1, 0, true, 1000, 1981, 10, 0, 0, 20},
    {"northUpMetres", {true, 770596.25, 7370113.75, 2.5, 0, 0, -2.5}, 2954, 2810, 1, 1, 0, true, 770595, 7363090,
     7385, 0, 0, 7025},
    // The caller's scales multiply the steps.
    {"northUpScaled", {true, 10, 10, 2, 0, 0, -2}, 4, 4, 0.5, 0.5, 0, true, 9.5, 6.5, 4, 0, 0, 4},
    // A georeference that is not to be used places like a plain file.
    {"georeferenceIgnored", {true, 500, 500, 2, 0, 0, -2}, 30, 40, 1, 1, 0, false, 0, 0, 30, 0, 0, 40},
    // South-up: row 0 at the south edge, so the origin (the last row) lies
    // north and v points south, back to row 0.
    {"southUp", {true, 100.5, 200.5, 1, 0, 0, 1}, 10, 20, 1, 1, 0, true, 100, 220, 10, 0, 0, -20},
    // Turned a quarter: columns run up, rows run east; the half pixel from
    // the centre to the corner turns with them.
    {"rotated", {true, 0, 0, 0, 1, 1, 0}, 10, 20, 1, 1, 0, true, 19.5, -0.5, 0, 10, -20, 0},
    // The caller's rotation turns the file's steps about the first pixel's centre.
    {"rotationsAdd", {true, 0, 0, 0.5, 0.8660254037844386, 0.8660254037844386, -0.5}, 10, 20, 1, 1, 30, true, 19.5,
     -0.5, 0, 10, -20, 0},
    // Sheared: each row steps half a pixel east; u and v are not perpendicular.
    {"sheared", {true, 0.75, -0.5, 1, 0, 0.5, -1}, 4, 2, 1, 1, 0, true, 1, -2, 4, 0, -1, 2},
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, GivesTheCornerAndVectors) {
  const PlacementCase& c = GetParam();
  const auto placed = placeImport(c.geo, c.width, c.height, AcGePoint3d::kOrigin, c.scaleX, c.scaleY, c.rotationDeg,
                                  c.useGeoreference);
  ASSERT_TRUE(placed);
  const ImportPlacement& p = *placed;
  EXPECT_NEAR(p.insertionX, c.x, 1e-9);
  EXPECT_NEAR(p.insertionY, c.y, 1e-9);
  EXPECT_EQ(p.origin.x, p.insertionX);
  EXPECT_EQ(p.origin.y, p.insertionY);
  EXPECT_NEAR(p.u.x, c.ux, 1e-9);
  EXPECT_NEAR(p.u.y, c.uy, 1e-9);
  EXPECT_NEAR(p.v.x, c.vx, 1e-9);
  EXPECT_NEAR(p.v.y, c.vy, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Import, Placement, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

// The reported scales keep their sign rule: negative y for a north-up file.
TEST(PlacementScales, AreThePixelSizesTimesTheCallersScales) {
  const auto p = placeImport({true, 0, 0, 3, 4, 0, -2}, 10, 10, AcGePoint3d::kOrigin, 2, 1, 0, true);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->sx, 10, 1e-12);
  EXPECT_NEAR(p->sy, -2, 1e-12);
  EXPECT_NEAR(p->rotationDeg, std::atan2(4, 3) * 180 / M_PI, 1e-9);
}

struct UnusableCase {
  const char* name;
  SidGeoreference geo;
  int width, height;
};

// A georeference that gives no finite parallelogram with an area is no placement.
const UnusableCase kUnusable[] = {
    {"zeroColumnStep", {true, 0, 0, 0, 0, 0, -1}, 10, 10},
    {"zeroRowStep", {true, 0, 0, 1, 0, 0, 0}, 10, 10},
    {"parallelSteps", {true, 0, 0, 1, 1, 2, 2}, 10, 10},
    {"nanStep", {true, 0, 0, NAN, 0, 0, -1}, 10, 10},
    {"infiniteOrigin", {true, INFINITY, 0, 1, 0, 0, -1}, 10, 10},
    {"overflowingSize", {true, 0, 0, 1e303, 0, 0, -1e303}, 1000000, 1000000},
    // So far out that adding a side to the corner changes nothing.
    {"sidesLostAtAFarOrigin", {true, 1e20, 1e20, 0.001, 0, 0, -0.001}, 300, 200},
    {"noPixels", {true, 0, 0, 1, 0, 0, -1}, 0, 10},
};

class UnusablePlacement : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusablePlacement, GivesNone) {
  const UnusableCase& c = GetParam();
  EXPECT_FALSE(placeImport(c.geo, c.width, c.height, AcGePoint3d::kOrigin, 1, 1, 0, true));
}

INSTANTIATE_TEST_SUITE_P(Import, UnusablePlacement, ::testing::ValuesIn(kUnusable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlacementInsertion, CallersInsertionPointPlacesAPlainFile) {
  const auto p = placeImport({}, 8, 6, AcGePoint3d(5, 7, 9), 1, 1, 0, true);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->origin.x, 5);
  EXPECT_EQ(p->origin.y, 7);
  EXPECT_EQ(p->origin.z, 0);
}

TEST(CrsName, IsTheFirstQuotedNameAfterTheFirstBracket) {
  EXPECT_EQ(crsNameOf(R"(PROJCS["SAD69 / UTM zone 21S",GEOGCS["SAD69"]])"), L"SAD69 / UTM zone 21S");
  EXPECT_EQ(crsNameOf(R"(x "outside" GEOGCS["WGS 84"])"), L"WGS 84");
  EXPECT_EQ(crsNameOf("EPSG:4326"), L"");
  EXPECT_EQ(crsNameOf("LOCAL_CS[unnamed]"), L"");
  EXPECT_EQ(crsNameOf(R"(PROJCS["unterminated)"), L"");
  EXPECT_EQ(crsNameOf(R"(PROJCS[""])"), L"");
}

TEST(BaseName, IsThePartAfterTheLastSeparatorOfEitherKind) {
  EXPECT_EQ(baseNameOf(L"/data/maps/city.sid"), L"city.sid");
  EXPECT_EQ(baseNameOf(L"C:\\maps\\city.sid"), L"city.sid");
  EXPECT_EQ(baseNameOf(L"city.sid"), L"city.sid");
  EXPECT_EQ(baseNameOf(L"/data/"), L"");
}

TEST(DefinitionName, ReplacesEveryPeriodAndNumbersTakenNames) {
  EXPECT_EQ(definitionNameFor(L"city.sid"), L"MrSID_city_sid");
  EXPECT_EQ(definitionNameFor(L"a.b.sid"), L"MrSID_a_b_sid");
  EXPECT_EQ(definitionNameFor(L"a.b.sid", 2), L"MrSID_a_b_sid_2");
  EXPECT_EQ(definitionNameFor(L"a_b.sid", 13), L"MrSID_a_b_sid_13");
}

TEST(DefinitionName, IsBoundedWhateverTheBaseName) {
  const std::wstring longName(1000, L'x');
  EXPECT_EQ(definitionNameFor(longName).size(), kMaxDefinitionName);
  const std::wstring second = definitionNameFor(longName, 2);
  EXPECT_EQ(second.size(), kMaxDefinitionName);
  EXPECT_EQ(second.substr(second.size() - 2), L"_2");
  EXPECT_NE(second, definitionNameFor(longName));
}

// Georeferences that fuzzing found no sound placement for: each is refused
// rather than placed with NaN or infinite corners or collapsed edges. Each
// fixture is a case in the placement fuzz target's text form.
class HostileGeoreference : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileGeoreference, IsRefused) {
  const std::string path = std::string(PLACEMENT_FIXTURES) + "/" + GetParam();
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  fuzzinput::PlacementInput in;
  ASSERT_TRUE(fuzzinput::parsePlacementInput(text, in)) << path;
  const auto p = placeImport(in.geo, in.width, in.height, in.insertionPoint, in.scaleX, in.scaleY, in.rotationDeg,
                             in.useGeoreference);
  ASSERT_FALSE(p) << fuzzinput::placementFault(*p) << ": origin " << p->origin.x << "," << p->origin.y << " u "
                  << p->u.x << "," << p->u.y << " v " << p->v.x << "," << p->v.y;
}

INSTANTIATE_TEST_SUITE_P(Fuzzed, HostileGeoreference,
                         ::testing::Values("zero_pixel_width", "nan_origin", "infinite_pixel_height",
                                           "ground_size_overflows", "infinite_column_step", "pixels_lost_at_far_origin"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
