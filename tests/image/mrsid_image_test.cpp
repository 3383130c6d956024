// Opening .sid files: metadata, georeference, dynamic range and failures.
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using testsupport::TempDir;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The message of the runtime error `open` throws, or "" when it does not throw.
std::string openError(MrSIDImage& image, const std::wstring& path) {
  // Just std::runtime_error is turned into text; another type of exception leaves this function
  // and fails the test. An open that returns false without throwing also gives the empty string.
  try {
    image.open(path);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

class MrSIDImageOpen : public ::testing::Test {
 protected:
  void TearDown() override { lti_test::resetFailures(); }
  TempDir dir;
};

TEST_F(MrSIDImageOpen, ReadsSizeBandsAndSampleSize) {
  struct Case {
    LTIDataType type;
    int bands;
    int bits;
  } cases[] = {{LTI_DATATYPE_UINT8, 3, 8},
               {LTI_DATATYPE_UINT16, 1, 16},
               {LTI_DATATYPE_FLOAT32, 2, 32},
               {LTI_DATATYPE_FLOAT64, 1, 64}};
  for (const Case& c : cases) {
    sidfile::ImageSpec spec = testsupport::spec8(37, 21, c.bands);
    spec.dataType = c.type;
    // The buffer is sized in bytes, not samples: the two-band 32-bit case needs 37 * 21 * 2 * 4 =
    // 6216.
    std::vector<std::uint8_t> pixels(37 * 21 * static_cast<size_t>(c.bands) * static_cast<size_t>(c.bits / 8));
    // Declared inside the loop so that each image is closed before the next case writes a file of
    // the same name.
    MrSIDImage image;
    ASSERT_TRUE(image.open(testsupport::writeSid(dir, "t.sid", spec, pixels.data())));
    EXPECT_TRUE(image.isOpen());
    EXPECT_EQ(image.m_width, 37);
    EXPECT_EQ(image.m_height, 21);
    EXPECT_EQ(image.m_numBands, c.bands);
    EXPECT_EQ(image.m_bitsPerSample, c.bits);
  }
}

// The last four members are what the image should report. For a case that is not georeferenced the
// sizes and the angle are not compared, because the test returns before them; the expected WKT is
// compared in every case.
struct GeoCase {
  const char* name;
  sidfile::GeoTransform geo;
  const char* wkt;
  bool georeferenced;
  double pixelSizeX, pixelSizeY, rotationDeg;
  const char* expectedWkt;
};

// Part of the neutral placement, whose origin is (0, height - 1). The table and the file written
// by the test must share this value, or the neutral rows would describe a real position.
constexpr int kGeoHeight = 20;

// Unit steps of opposite sign from the origin (0, 19) count as no georeference at all, and the WKT
// is then dropped even when the file has one. Moving the origin to (0, 0) with the same steps is
// enough to make the placement real, and so is a NaN in it.
const GeoCase kGeoCases[] = {
    {"neutralPlacementWithWkt", {0, kGeoHeight - 1, 1, -1, 0, 0}, "PROJCS[\"x\"]", false, 1, 1, 0, ""},
    {"neutralPlacementPositiveY", {0, kGeoHeight - 1, -1, 1, 0, 0}, "", false, 1, 1, 0, ""},
    {"twoMetrePixels", {500000, 7000000, 2, -2, 0, 0}, "PROJCS[\"utm\"]", true, 2, -2, 0, "PROJCS[\"utm\"]"},
    {"identityStepsAtOtherOrigin", {0, 0, 1, -1, 0, 0}, "", true, 1, -1, 0, ""},
    {"positiveYResolution", {10, 20, 0.5, 0.5, 0, 0}, "", true, 0.5, 0.5, 0, ""},
    // A step of 2 along a row turned 30 degrees: XRes = 2 cos 30, YRot = 2 sin 30.
    {"rotated", {0, 0, 1.7320508075688772, -1.7320508075688772, -1, 1}, "", true, 2, -2, 30, ""},
    {"nanCountsAsDifferent", {kNaN, kGeoHeight - 1, 1, -1, 0, 0}, "GEOGCS[\"g\"]", true, 1, -1, 0,
     "GEOGCS[\"g\"]"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// parameter type. Without it a failing case is printed as raw bytes.
void PrintTo(const GeoCase& c, std::ostream* os) { *os << c.name; }

// NaN never equals itself, so a plain comparison would fail the case whose origin is NaN even when
// the value was carried over exactly.
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

class MrSIDImageGeo : public ::testing::TestWithParam<GeoCase> {
 protected:
  TempDir dir;
};

TEST_P(MrSIDImageGeo, DerivesGeoreference) {
  const GeoCase& c = GetParam();
  sidfile::ImageSpec spec = testsupport::spec8(10, kGeoHeight, 1);
  spec.geo = c.geo;
  spec.wkt = c.wkt;
  std::vector<std::uint8_t> pixels(10 * kGeoHeight);
  MrSIDImage image;
  ASSERT_TRUE(image.open(testsupport::writeSid(dir, "g.sid", spec, pixels.data())));
  EXPECT_EQ(image.m_georeferenced, c.georeferenced);
  EXPECT_EQ(image.m_wkt, c.expectedWkt);
  if (!c.georeferenced) return;
  EXPECT_TRUE(sameValue(image.m_originX, c.geo.x)) << image.m_originX;
  EXPECT_TRUE(sameValue(image.m_originY, c.geo.y)) << image.m_originY;
  // A pixel size is the length of a step along the turned axis, not the raw resolution: the
  // rotated case has sqrt(1.732² + 1²) = 2 and an angle of atan(1 / 1.732) = 30 degrees. The Y
  // size keeps the sign of the Y resolution. The tolerances allow for rounding in this arithmetic.
  EXPECT_NEAR(image.m_pixelSizeX, c.pixelSizeX, 1e-12);
  EXPECT_NEAR(image.m_pixelSizeY, c.pixelSizeY, 1e-12);
  EXPECT_NEAR(image.m_rotationDeg, c.rotationDeg, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Placements, MrSIDImageGeo, ::testing::ValuesIn(kGeoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The vectors hold one entry per band. When kept is false, the image must end up with both of its
// vectors empty.
struct RangeCase {
  const char* name;
  std::vector<double> min, max;
  bool kept;
};

// A range counts only if every band has finite limits with the minimum below the maximum. One bad
// band discards the whole set: in secondBandEqual the first band's 0 to 100 is good, but 5 to 5 in
// the second drops both.
const RangeCase kRangeCases[] = {
    {"valid", {0, 10}, {100, 20}, true},
    {"absent", {}, {}, false},
    {"secondBandEqual", {0, 5}, {100, 5}, false},
    {"firstBandInverted", {100, 0}, {0, 100}, false},
    {"nanMinimum", {kNaN, 0}, {100, 100}, false},
    {"infiniteMaximum", {0, 0}, {100, std::numeric_limits<double>::infinity()}, false},
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class MrSIDImageRange : public ::testing::TestWithParam<RangeCase> {
 protected:
  TempDir dir;
};

TEST_P(MrSIDImageRange, KeepsAWholeValidRangeOrNone) {
  const RangeCase& c = GetParam();
  // Two bands, to match the two entries in the limit vectors of the table; 16-bit samples then
  // make 4 * 4 * 2 * 2 = 64 bytes of pixels.
  sidfile::ImageSpec spec = testsupport::spec8(4, 4, 2);
  spec.dataType = LTI_DATATYPE_UINT16;
  spec.rangeMin = c.min;
  spec.rangeMax = c.max;
  std::vector<std::uint8_t> pixels(4 * 4 * 2 * 2);
  MrSIDImage image;
  ASSERT_TRUE(image.open(testsupport::writeSid(dir, "r.sid", spec, pixels.data())));
  if (c.kept) {
    EXPECT_EQ(image.m_bandMin, c.min);
    EXPECT_EQ(image.m_bandMax, c.max);
  } else {
    EXPECT_TRUE(image.m_bandMin.empty());
    EXPECT_TRUE(image.m_bandMax.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, MrSIDImageRange, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MrSIDImageOpen, FailedOpenThrowsWithStatusAndLeavesImageClosed) {
  MrSIDImage image;
  // A good file is opened first, so the checks below also show that a failed open drops the
  // earlier file's metadata and reader and does not keep them.
  ASSERT_TRUE(image.open(testsupport::writePatternSid(dir, "a.sid", 8, 8, 3)));
  const std::string message = openError(image, dir.wfile("missing.sid"));
  // "status=" then the decimal status, with nothing after it.
  ASSERT_EQ(message.rfind("Failed to open MrSID file: status=", 0), 0u) << message;
  const std::string digits = message.substr(std::string("Failed to open MrSID file: status=").size());
  ASSERT_FALSE(digits.empty());
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << message;
  // Zero is the library's success status, so it must not appear in a failure message.
  EXPECT_NE(digits, "0");
  EXPECT_FALSE(image.isOpen());
  EXPECT_EQ(image.m_width, 0);
  EXPECT_EQ(image.m_numBands, 0);
  // The count covers the whole program, so zero means that both the reader of the first file and
  // the one that failed are gone.
  EXPECT_EQ(lti_test::liveReaders(), 0);
}

TEST_F(MrSIDImageOpen, ReaderThatCannotBeCreated) {
  MrSIDImage image;
  // The file is a good one; the failure comes before it is read, which is why this message carries
  // no status.
  lti_test::failNextCreates(1);
  EXPECT_EQ(openError(image, testsupport::writePatternSid(dir, "a.sid", 8, 8, 1)), "Failed to create MrSIDImageReader");
  EXPECT_FALSE(image.isOpen());
}

TEST_F(MrSIDImageOpen, InjectedInitializeFailureReleasesTheReader) {
  MrSIDImage image;
  const std::wstring path = testsupport::writePatternSid(dir, "a.sid", 8, 8, 1);
  lti_test::failNextOpens(1);
  EXPECT_NE(openError(image, path).find("status="), std::string::npos);
  // A failure reported by status releases the reader, whereas a fault inside the decoder leaves it
  // abandoned and still counted.
  EXPECT_EQ(lti_test::liveReaders(), 0);
  EXPECT_EQ(openError(image, path), "");  // the next open works
}

TEST_F(MrSIDImageOpen, ReopenDropsThePreviousFile) {
  sidfile::ImageSpec geoSpec = testsupport::spec8(6, 5, 1);
  // The first file carries a placement, a WKT and a range, and the second has none of them, so a
  // value left over from the first shows up below.
  geoSpec.geo = sidfile::GeoTransform{100, 200, 2, -2, 0, 0};
  geoSpec.wkt = "PROJCS[\"a\"]";
  geoSpec.rangeMin = {0};
  geoSpec.rangeMax = {9};
  std::vector<std::uint8_t> pixels(6 * 5);
  MrSIDImage image;
  ASSERT_TRUE(image.open(testsupport::writeSid(dir, "geo.sid", geoSpec, pixels.data())));
  ASSERT_TRUE(image.m_georeferenced);
  ASSERT_TRUE(image.open(testsupport::writePatternSid(dir, "plain.sid", 9, 7, 3)));
  // One live reader, not two: opening the second file released the first file's reader without a
  // call to close.
  EXPECT_EQ(lti_test::liveReaders(), 1);
  EXPECT_EQ(image.m_width, 9);
  EXPECT_FALSE(image.m_georeferenced);
  EXPECT_TRUE(image.m_wkt.empty());
  EXPECT_TRUE(image.m_bandMin.empty());
}

TEST_F(MrSIDImageOpen, CloseClearsMetadataAndIsHarmlessTwice) {
  sidfile::ImageSpec spec = testsupport::spec8(6, 5, 1);
  spec.geo = sidfile::GeoTransform{100, 200, 2, -2, 0, 0};
  spec.wkt = "PROJCS[\"a\"]";
  std::vector<std::uint8_t> pixels(6 * 5);
  MrSIDImage image;
  ASSERT_TRUE(image.open(testsupport::writeSid(dir, "geo.sid", spec, pixels.data())));
  image.close();
  image.close();
  EXPECT_FALSE(image.isOpen());
  EXPECT_EQ(image.m_width, 0);
  EXPECT_EQ(image.m_height, 0);
  EXPECT_EQ(image.m_bitsPerSample, 0);
  // Test this flag before using the placement: close resets it but leaves the origin at 100, so
  // the origin alone does not tell whether a file is open.
  EXPECT_FALSE(image.m_georeferenced);
  EXPECT_TRUE(image.m_wkt.empty());
  // The other geo members keep their (now meaningless) values.
  EXPECT_EQ(image.m_originX, 100);
  EXPECT_EQ(lti_test::liveReaders(), 0);
}

}  // namespace
