// Real georeferenced images from Debian packages, converted with sidtool and
// read back through MrSIDImage: size, georeference, WKT and pixels must match
// what GDAL reads from the originals.
#include "image/mrsid_image.h"
#include "temp_dir.h"

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bands, bits and ranged members are what the converted file should report. Ranged means that
// it carries a minimum and maximum for its bands, and a depth of 8 bits also turns on the pixel
// comparison.
struct RealImage {
  const char* name;
  const char* gdalName;  // relative to the data folder; NETCDF: prefix kept in front
  int bands;
  int bits;
  bool ranged;
};

// The signed relief test takes its source by position, as kImages[2], so the ETOPO5 entry must
// stay third.
const RealImage kImages[] = {
    {"cbersGrey",
     "libterralib-doc/usr/share/doc/libterralib-dev/examples/image_processing/resources/cbers2b_hrc_crop.tif", 1, 8,
     false},
    {"cbersRgb",
     "libterralib-doc/usr/share/doc/libterralib-dev/examples/image_processing/resources/cbers_rgb342_crop1.tif", 3, 8,
     false},
    {"etopo5Float", "NETCDF:" VELTRANE_DATA_DIR "/ferret-datasets/usr/share/ferret-vis/data/etopo5.cdf:ROSE", 1, 32,
     true},
};

std::string gdalPath(const RealImage& image) {
  // rfind with position 0 matches only at the start, so it is a prefix test. A NETCDF name already
  // has the data folder inside it and is returned as it stands; the others get the folder put in
  // front.
  std::string name = image.gdalName;
  return name.rfind("NETCDF:", 0) == 0 ? name : std::string(VELTRANE_DATA_DIR) + "/" + name;
}

// GDAL's dataset handle is a void pointer, which the default deleter cannot free. unique_ptr skips
// the deleter for null, so a failed open needs no special care.
struct DatasetClose {
  void operator()(void* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<void, DatasetClose>;

class RealData : public ::testing::TestWithParam<RealImage> {
 protected:
  // GDAL can open nothing until its drivers are registered. This runs once for the suite, and the
  // signed relief test, which is outside it, makes the call itself.
  static void SetUpTestSuite() { GDALAllRegister(); }
  testsupport::TempDir dir;
};

TEST_P(RealData, MatchesTheOriginal) {
  const RealImage& c = GetParam();
  Dataset original(GDALOpen(gdalPath(c).c_str(), GA_ReadOnly));
  ASSERT_TRUE(original) << "missing sample data: run ./run test, which fetches it: " << gdalPath(c);

  const std::string sid = dir.file("real.sid");
  // The single quotes keep paths with spaces whole in the shell. Just standard output is dropped,
  // so the tool's error messages still reach the test log.
  const std::string command = std::string("'") + SIDTOOL_PATH + "' create '" + gdalPath(c) + "' '" + sid + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  MrSIDImage image;
  ASSERT_TRUE(image.open(dir.wfile("real.sid")));
  EXPECT_EQ(image.m_width, GDALGetRasterXSize(original.get()));
  EXPECT_EQ(image.m_height, GDALGetRasterYSize(original.get()));
  EXPECT_EQ(image.m_numBands, c.bands);
  EXPECT_EQ(image.m_bitsPerSample, c.bits);
  EXPECT_EQ(!image.m_bandMin.empty(), c.ranged);

  double gt[6];
  ASSERT_EQ(GDALGetGeoTransform(original.get(), gt), CE_None);
  ASSERT_TRUE(image.m_georeferenced);
  // GDAL's origin is the corner of the upper-left pixel; the image reports its centre.
  EXPECT_NEAR(image.m_originX - 0.5 * gt[1] - 0.5 * gt[2], gt[0], 1e-6);
  // The centre lies half a column step and half a row step from the corner, so both halves are
  // taken off: with 2 m pixels and a corner at 500000, the centre's x is 500001.
  EXPECT_NEAR(image.m_originY - 0.5 * gt[4] - 0.5 * gt[5], gt[3], 1e-6);
  EXPECT_NEAR(image.m_pixelSizeX, std::hypot(gt[1], gt[4]), 1e-9);
  // The size is the length of the row step and therefore positive; copysign restores the
  // direction, negative for an image whose rows run south.
  EXPECT_NEAR(image.m_pixelSizeY, std::copysign(std::hypot(gt[5], gt[2]), gt[5]), 1e-9);
  EXPECT_NEAR(image.m_rotationDeg, 0.0, 1e-9);
  EXPECT_EQ(image.m_wkt, GDALGetProjectionRef(original.get()));

  // Full-resolution pixels of an 8-bit region equal the original's.
  if (c.bits != 8) return;
  // Output size equals source size and the magnification is 1, so no resampling blurs the
  // comparison.
  const int x = 100, y = 200, w = 64, h = 48;
  std::uint64_t bytes = 0;
  std::unique_ptr<std::uint8_t[]> rgba(image.readRegion(x, y, w, h, w, h, &bytes, nullptr, nullptr, nullptr, nullptr, 1));
  ASSERT_TRUE(rgba);
  for (int band = 0; band < c.bands; ++band) {
    std::vector<std::uint8_t> expected(static_cast<size_t>(w) * h);
    // GDAL numbers its bands from 1, hence band + 1.
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(original.get(), band + 1), GF_Read, x, y, w, h, expected.data(), w, h,
                           GDT_Byte, 0, 0),
              CE_None);
    // The result is interleaved with four bytes a pixel, so band 2 of pixel 5 is at 4 * 5 + 2 =
    // 22. For a grey image only the first byte of each pixel is checked.
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(rgba[4 * static_cast<size_t>(i) + static_cast<size_t>(band)], expected[static_cast<size_t>(i)]) << "band " << band << " pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Packages, RealData, ::testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.name); });

// ETOPO5 relief stored as 16-bit signed integers, as it is distributed:
// every sample's grey is its signed height scaled over the file's signed
// range, so the oceans (negative heights) are dark and the peaks light.
TEST(RealDataSigned, Etopo5ReliefAsInt16KeepsItsSign) {
  GDALAllRegister();
  const std::string source = gdalPath(kImages[2]);
  Dataset original(GDALOpen(source.c_str(), GA_ReadOnly));
  ASSERT_TRUE(original) << "missing sample data: run ./run test, which fetches it: " << source;
  testsupport::TempDir dir;
  const std::string tiff = dir.file("etopo5.tif");
  {
    char* args[] = {const_cast<char*>("-ot"), const_cast<char*>("Int16"), nullptr};
    GDALTranslateOptions* options = GDALTranslateOptionsNew(args, nullptr);
    // The dataset must be closed before sidtool runs, since closing is what flushes the TIFF to
    // disk. The enclosing block ends its life in time.
    Dataset translated(GDALTranslate(tiff.c_str(), original.get(), options, nullptr));
    GDALTranslateOptionsFree(options);
    ASSERT_TRUE(translated);
  }
  const std::string sid = dir.file("etopo5.sid");
  const std::string command = std::string("'") + SIDTOOL_PATH + "' create '" + tiff + "' '" + sid + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  MrSIDImage image;
  ASSERT_TRUE(image.open(dir.wfile("etopo5.sid")));
  ASSERT_EQ(image.m_bitsPerSample, 16);
  ASSERT_EQ(image.m_bandMin.size(), 1u);
  const double min = image.m_bandMin[0], max = image.m_bandMax[0];
  // A negative minimum already shows signed reading: taken as unsigned, a height of -10000 would
  // be 55536.
  EXPECT_LT(min, -10000);  // the deepest trench
  EXPECT_GT(max, 7000);    // the highest peak

  const int w = image.m_width, h = image.m_height;
  std::uint64_t bytes = 0;
  std::unique_ptr<std::uint8_t[]> rgba(image.readRegion(0, 0, w, h, w, h, &bytes, nullptr, nullptr, nullptr, nullptr, 1));
  ASSERT_TRUE(rgba);
  // Heights are read from the 16-bit TIFF and not from the float source, so rounding in the
  // translation does not count as a mismatch.
  Dataset relief(GDALOpen(tiff.c_str(), GA_ReadOnly));
  ASSERT_TRUE(relief);
  std::vector<std::int16_t> heights(static_cast<size_t>(w) * static_cast<size_t>(h));
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(relief.get(), 1), GF_Read, 0, 0, w, h, heights.data(), w, h, GDT_Int16, 0, 0),
            CE_None);
  size_t ocean = 0, mismatches = 0;
  for (size_t i = 0; i < heights.size(); ++i) {
    // With a range of -10000 to 8000, a height of -1000 gives 9000 * 255 / 18000 = 127.5, and
    // adding 0.5 before the cast makes it 128. The clamp keeps the cast within a byte.
    const double x = std::clamp((heights[i] - min) * 255.0 / (max - min), 0.0, 255.0);
    const auto expected = static_cast<std::uint8_t>(x + 0.5);
    // The counter advances only on a mismatch, because && stops before it otherwise. The first
    // five are reported in detail and the rest are just counted, so a bad decode does not flood
    // the log.
    if (rgba[4 * i] != expected && mismatches++ < 5) ADD_FAILURE() << "pixel " << i << " height " << heights[i];
    if (heights[i] < 0) ++ocean;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(ocean, heights.size() / 2);  // most of the earth is ocean
}

}  // namespace
