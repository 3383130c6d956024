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

const PlacementCase kPlacements[] = {
    // No georeference: lower-left at the insertion point, a unit per pixel.
    {"plain", {}, 300, 200, 1, 1, 0, true, 0, 0, 300, 0, 0, 200},
    {"plainScaledAndTurned", {}, 100, 50, 2, 3, 90, true, 0, 0, 0, 200, -150, 0},
    // North-up: the centre of the upper-left pixel gives the outer lower-left corner.
    {"northUp", {true, 1000.5, 2000.5, 1, -1, 0}, 10, 20, 1, 1, 0, true, 1000, 1981, 10, 0, 0, 20},
    {"northUpMetres", {true, 770596.25, 7370113.75, 2.5, -2.5, 0}, 2954, 2810, 1, 1, 0, true, 770595, 7363090,
     7385, 0, 0, 7025},
    // The caller's scales multiply the pixel sizes.
    {"northUpScaled", {true, 10, 10, 2, -2, 0}, 4, 4, 0.5, 0.5, 0, true, 9.5, 6.5, 4, 0, 0, 4},
    // A georeference that is not to be used places like a plain file.
    {"georeferenceIgnored", {true, 500, 500, 2, -2, 0}, 30, 40, 1, 1, 0, false, 0, 0, 30, 0, 0, 40},
    // Turned a quarter: u points up, v left, and the corner moves by the height along x.
    {"rotated", {true, 0, 0, 1, -1, 90}, 10, 20, 1, 1, 0, true, 19.5, 0.5, 0, 10, -20, 0},
    // The file's rotation and the caller's add up.
    {"rotationsAdd", {true, 0, 0, 1, -1, 60}, 10, 20, 1, 1, 30, true, 19.5, 0.5, 0, 10, -20, 0},
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, GivesTheCornerAndVectors) {
  const PlacementCase& c = GetParam();
  const ImportPlacement p = placeImport(c.geo, c.width, c.height, AcGePoint3d::kOrigin, c.scaleX, c.scaleY,
                                        c.rotationDeg, c.useGeoreference);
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

TEST(PlacementInsertion, CallersInsertionPointPlacesAPlainFile) {
  const ImportPlacement p = placeImport({}, 8, 6, AcGePoint3d(5, 7, 9), 1, 1, 0, true);
  EXPECT_EQ(p.origin.x, 5);
  EXPECT_EQ(p.origin.y, 7);
  EXPECT_EQ(p.origin.z, 0);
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

// Georeferences that fuzzing found the placement cannot place: every one must
// give four finite corners spanning a real parallelogram, or be refused.
// Each fixture is a case in the placement fuzz target's text form.
//
// Known fault: the placement has no way to refuse yet and places these
// anyway, with NaN or infinite corners or collapsed edges. The suite is
// disabled, and CTest's plugin_import_placement_known_faults runs it and
// expects it to fail; once the placement refuses such files, enable the suite
// (and check the refusal here) and drop that entry.
const char* const kHostileGeoreferences[] = {"zero_pixel_width",      "nan_origin",        "infinite_pixel_height",
                                             "ground_size_overflows", "infinite_rotation", "pixels_lost_at_far_origin"};

// Reads a fixture; false when it is missing or not a placement case.
bool readPlacementFixture(const char* name, fuzzinput::PlacementInput& in) {
  std::ifstream file(std::string(PLACEMENT_FIXTURES) + "/" + name, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return file.good() || file.eof() ? fuzzinput::parsePlacementInput(text, in) : false;
}

// Run always, so that the known-fault entry fails only for the placement.
TEST(HostileGeoreferenceFixtures, AreAllReadable) {
  for (const char* name : kHostileGeoreferences) {
    fuzzinput::PlacementInput in;
    EXPECT_TRUE(readPlacementFixture(name, in)) << name;
  }
}

class HostileGeoreference : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileGeoreference, IsPlacedSoundlyOrRefused) {
  fuzzinput::PlacementInput in;
  ASSERT_TRUE(readPlacementFixture(GetParam(), in));
  const ImportPlacement p = placeImport(in.geo, in.width, in.height, in.insertionPoint, in.scaleX, in.scaleY,
                                        in.rotationDeg, in.useGeoreference);
  EXPECT_EQ(fuzzinput::placementFault(p), "") << "origin " << p.origin.x << "," << p.origin.y << " u " << p.u.x
                                              << "," << p.u.y << " v " << p.v.x << "," << p.v.y;
}

INSTANTIATE_TEST_SUITE_P(DISABLED_KnownFault, HostileGeoreference, ::testing::ValuesIn(kHostileGeoreferences),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
