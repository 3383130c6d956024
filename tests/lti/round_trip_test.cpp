// What the writer stores, the decoder gives back: every sample type and band
// layout bit for bit, and the metadata exactly as written.
#include "lti_test_support.h"

#include <limits>
#include <tuple>

namespace ltitest {
namespace {


// Stores small images in a temporary directory, opens them again with the reader and compares the
// two. For pixels, one generated raster is both the writer's input and the expected answer, so no
// reference file is needed. Two metadata tests do the same for geo-coordinates, WKT and dynamic
// range, including what the reader reports when none were given. The last test turns to refusals,
// where a writer must return false, fill in an error and leave nothing on disk.
class RoundTrip : public ::testing::TestWithParam<std::tuple<LTIDataType, int>> {
 protected:
  testsupport::TempDir dir;
};

// 300 x 270 spans two tiles each way, so reads cross tile edges.
TEST_P(RoundTrip, FullResolutionPixelsComeBackExactly) {
  const auto [type, bands] = GetParam();
  Raster pixels = sampleRaster(300, 270, bands, type);
  // Only the floating-point types can hold NaN and infinity, so integer runs keep the plain
  // sample.
  if (!isInteger(type)) {
    // Values the pyramid must carry through untouched at full resolution.
    pixels.at(5, 7, 0) = std::numeric_limits<double>::quiet_NaN();
    pixels.at(6, 7, 0) = -std::numeric_limits<double>::infinity();
  }
  writeRaster(dir.file("a.sid"), pixels, type);
  ReaderPtr reader = openOk(dir.file("a.sid"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->getWidth(), 300);
  EXPECT_EQ(reader->getHeight(), 270);
  EXPECT_EQ(reader->getNumBands(), bands);
  EXPECT_EQ(reader->getDataType(), type);
  EXPECT_EQ(reader->getPixelProps().getNumBands(), bands);
  EXPECT_EQ(reader->getPixelProps().getDataType(), type);

  expectPlanes(readScene(*reader, 0, 0, 300, 270, 1.0), type,
               [&](int i, int j, int b) { return pixels.at(i, j, b); }, "whole image");
  // Columns 250 to 289 and rows 240 to 264 cross the tile borders at 256 both ways. Scene pixels
  // count from 0, so the expected value adds the corner back: scene pixel (6, 16) is image pixel
  // (256, 256), the first of the fourth tile.
  expectPlanes(readScene(*reader, 250, 240, 40, 25, 1.0), type,
               [&](int i, int j, int b) { return pixels.at(250 + i, 240 + j, b); }, "across four tiles");
}

// Names such as type1_bands3 keep to letters, digits and underscores, as GoogleTest requires, and
// stay unique for each pair.
INSTANTIATE_TEST_SUITE_P(
    TypesAndBands, RoundTrip,
    ::testing::Combine(::testing::ValuesIn(kAllTypes), ::testing::Values(1, 2, 3, 4, 7)),
    [](const auto& info) {
      return std::string("type") + std::to_string(static_cast<int>(std::get<0>(info.param))) + "_bands" +
             std::to_string(std::get<1>(info.param));
    });

TEST(RoundTripMetadata, GeoWktAndRangeAreReportedAsWritten) {
  testsupport::TempDir dir;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  sidfile::ImageSpec spec;
  // All six numbers are exact in binary and differ from each other, so plain equality works and a
  // swapped pair would show.
  spec.geo = sidfile::GeoTransform{500000.25, 4100000.75, 2.5, -2.5, 0.125, -0.0625};
  spec.wkt = "PROJCS[\"test\"]";
  // Inverted and NaN ranges are stored as they are; judging them is the caller's job.
  spec.rangeMin = {10, 900, nan};
  spec.rangeMax = {1000, 100, 5};
  writeRaster(dir.file("g.sid"), sampleRaster(20, 10, 3, LTI_DATATYPE_UINT16), LTI_DATATYPE_UINT16, spec);

  ReaderPtr reader = openOk(dir.file("g.sid"));
  ASSERT_TRUE(reader);
  const LizardTech::LTIGeoCoord& g = reader->getGeoCoord();
  EXPECT_EQ(g.getX(), 500000.25);
  EXPECT_EQ(g.getY(), 4100000.75);
  EXPECT_EQ(g.getXRes(), 2.5);
  EXPECT_EQ(g.getYRes(), -2.5);
  EXPECT_EQ(g.getXRot(), 0.125);
  EXPECT_EQ(g.getYRot(), -0.0625);
  ASSERT_NE(g.getWKT(), nullptr);
  EXPECT_STREQ(g.getWKT(), "PROJCS[\"test\"]");
  const auto& lo = reader->getMinDynamicRange();
  const auto& hi = reader->getMaxDynamicRange();
  ASSERT_EQ(lo.getNumBands(), 3);
  ASSERT_EQ(hi.getNumBands(), 3);
  EXPECT_EQ(lo.getDataType(), LTI_DATATYPE_UINT16);
  EXPECT_EQ(lo.getSample(0).getValueAsDouble(), 10);
  EXPECT_EQ(hi.getSample(0).getValueAsDouble(), 1000);
  EXPECT_EQ(lo.getSample(1).getValueAsDouble(), 900);
  EXPECT_EQ(hi.getSample(1).getValueAsDouble(), 100);
  // NaN is unequal even to itself, so EXPECT_EQ could not check it. It comes back although the
  // range reports an integer type.
  EXPECT_TRUE(std::isnan(lo.getSample(2).getValueAsDouble()));
  EXPECT_EQ(hi.getSample(2).getValueAsDouble(), 5);
}

TEST(RoundTripMetadata, MissingGeoWktAndRangeReadAsNeutralNullAndZeroBands) {
  testsupport::TempDir dir;
  writeRaster(dir.file("n.sid"), sampleRaster(40, 30, 2, LTI_DATATYPE_UINT8), LTI_DATATYPE_UINT8);
  ReaderPtr reader = openOk(dir.file("n.sid"));
  ASSERT_TRUE(reader);
  const LizardTech::LTIGeoCoord& g = reader->getGeoCoord();
  EXPECT_EQ(g.getX(), 0);
  // Row 0 lies at 29 and each row steps by -1, which puts the last of the 30 rows at 0.
  EXPECT_EQ(g.getY(), 29);  // height - 1
  EXPECT_EQ(g.getXRes(), 1);
  EXPECT_EQ(g.getYRes(), -1);
  EXPECT_EQ(g.getXRot(), 0);
  EXPECT_EQ(g.getYRot(), 0);
  EXPECT_EQ(g.getWKT(), nullptr);
  EXPECT_EQ(reader->getMinDynamicRange().getNumBands(), 0);
  EXPECT_EQ(reader->getMaxDynamicRange().getNumBands(), 0);
}

TEST(RoundTripMetadata, BytesPerSampleOfEveryTypeCode) {
  // Codes are plain ints so that the table can also hold 0, 9 and -1, which must give 0 bytes.
  const struct {
    int code;
    unsigned bytes;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 4}, {7, 4}, {8, 8}, {9, 0}, {-1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(LizardTech::LTIUtils::getNumBytes(static_cast<LTIDataType>(c.code)), c.bytes) << "code " << c.code;
  }
}

// A unicode path reaches the file system as UTF-8.
TEST(RoundTripMetadata, OpensANonAsciiPath) {
  testsupport::TempDir dir;
  // A hex escape swallows every hex digit after it, so the character following one here must not
  // be 0-9 or a-f.
  const std::string name = "r\xC3\xA9sum\xC3\xA9-\xE6\x97\xA5\xF0\x9F\x97\xBA.sid";  // résumé-日🗺
  writeRaster(dir.file(name), sampleRaster(8, 8, 1, LTI_DATATYPE_UINT8), LTI_DATATYPE_UINT8);
  const std::wstring path = dir.path().wstring() + L"/r\u00E9sum\u00E9-\u65E5\U0001F5FA.sid";
  ReaderPtr reader(LizardTech::MrSIDImageReader::create());
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->initialize(LizardTech::LTFileSpec(path.c_str())), 0u);
  EXPECT_EQ(reader->getWidth(), 8);
}

TEST(WriterErrors, RefusesSpecsTheFormatCannotHoldAndLeavesNoFile) {
  testsupport::TempDir dir;
  // Enough bytes for the small specs only: the 4 x 400001 case would need 1,600,004, so it relies
  // on the writer refusing before it reads pixels.
  const std::vector<std::uint8_t> pixels(64 * 65 * 8, 0);
  const auto spec = [](int w, int h, int bands, int type) {
    sidfile::ImageSpec s;
    s.width = w;
    s.height = h;
    s.bands = static_cast<std::uint16_t>(bands);
    s.dataType = static_cast<LTIDataType>(type);
    return s;
  };
  sidfile::ImageSpec shortRange = spec(4, 4, 2, LTI_DATATYPE_UINT16);
  shortRange.rangeMin = {0};
  shortRange.rangeMax = {1};
  sidfile::ImageSpec nulInWkt = spec(4, 4, 1, LTI_DATATYPE_UINT8);
  // The explicit length keeps the NUL inside the string; built from the literal alone it would
  // stop at "ab".
  nulInWkt.wkt = std::string("ab\0cd", 5);
  const struct {
    const char* name;
    sidfile::ImageSpec spec;
  } cases[] = {
      {"zero width", spec(0, 4, 1, 1)},          {"too tall", spec(4, 400001, 1, 1)},
      {"no bands", spec(4, 4, 0, 1)},            {"65 bands", spec(4, 4, 65, 1)},
      {"type 0", spec(4, 4, 1, 0)},              {"type 9", spec(4, 4, 1, 9)},
      {"range of one band for two", shortRange}, {"NUL in the WKT", nulInWkt},
  };
  for (const auto& c : cases) {
    // Each bad spec goes through all three writers. They share one path, so a file left by one
    // could also fail the checks after it.
    for (int kind = 0; kind < 3; ++kind) {
      const std::string path = dir.file("bad.sid");
      std::string error;
      const bool ok = kind == 0   ? sidfile::writeStored(path, c.spec, pixels.data(), &error)
                      : kind == 1 ? sidfile::writeProcedural(path, c.spec, "gradient", &error)
                                  : sidfile::writeStoredPattern(path, c.spec, "gradient", &error);
      EXPECT_FALSE(ok) << c.name << " kind " << kind;
      EXPECT_FALSE(error.empty()) << c.name;
      EXPECT_FALSE(std::filesystem::exists(path)) << c.name << " kind " << kind;
    }
  }
  std::string error;
  // From here the specs are valid, so the refusal has to come from another argument: an unknown
  // pattern, null pixels, or a directory that does not exist.
  EXPECT_FALSE(sidfile::writeProcedural(dir.file("p.sid"), spec(4, 4, 1, 1), "spiral", &error));
  EXPECT_NE(error.find("spiral"), std::string::npos);
  EXPECT_FALSE(sidfile::writeStored(dir.file("s.sid"), spec(4, 4, 1, 1), nullptr, &error));
  EXPECT_FALSE(sidfile::writeStored(dir.file("missing/s.sid"), spec(4, 4, 1, 1), pixels.data(), &error));
  EXPECT_NE(error.find("missing/s.sid"), std::string::npos);
}

}  // namespace
}  // namespace ltitest
