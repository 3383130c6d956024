// A real georeferenced image imported through MRSIDIMPORT lands where GDAL
// says its source lies: the SUCCESS corner and the entity's corners agree
// with the GeoTIFF's corner coordinates to a thousandth of a pixel, and the
// drawing takes its coordinate system.
#include "arx/geo_data.h"
#include "plugin_host.h"
#include "temp_dir.h"

#include <gdal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const char* kCbers =
    VELTRANE_DATA_DIR "/libterralib-doc/usr/share/doc/libterralib-dev/examples/image_processing/resources/"
                      "cbers2b_hrc_crop.tif";

struct DatasetClose {
  void operator()(void* ds) const { GDALClose(ds); }
};

class ImportGeoreference : public testsupport::PluginHost {
 protected:
  testsupport::TempDir dir;
};

TEST_F(ImportGeoreference, NorthUpImageLandsOnGdalsCorners) {
  GDALAllRegister();
  std::unique_ptr<void, DatasetClose> source(GDALOpen(kCbers, GA_ReadOnly));
  ASSERT_TRUE(source) << "missing sample data: run ./run test, which fetches it: " << kCbers;
  double gt[6];
  ASSERT_EQ(GDALGetGeoTransform(source.get(), gt), CE_None);
  const int width = GDALGetRasterXSize(source.get()), height = GDALGetRasterYSize(source.get());
  const std::string command =
      std::string("'") + SIDTOOL_PATH + "' create '" + kCbers + "' '" + dir.file("cbers.sid") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  AcApDocument* document = newDrawing();
  takeLines();
  import(dir.wfile("cbers.sid"));
  const auto lines = takeLines();
  ASSERT_FALSE(lines.empty());
  double x = 0, y = 0;
  ASSERT_EQ(std::swscanf(lines.back().c_str(), L"MrSID Import: SUCCESS - cbers.sid (%*d x %*d) at (%lf, %lf)", &x, &y),
            2)
      << lines.back();

  // GDAL's corners: the geo-transform maps pixel corners (column, row).
  auto corner = [&](double column, double row) {
    return AcGePoint3d(gt[0] + column * gt[1] + row * gt[2], gt[3] + column * gt[4] + row * gt[5], 0);
  };
  const AcGePoint3d lowerLeft = corner(0, height), lowerRight = corner(width, height), upperLeft = corner(0, 0);
  const double tolerance = 0.001 * std::hypot(gt[1], gt[4]);
  EXPECT_NEAR(x, lowerLeft.x, tolerance);
  EXPECT_NEAR(y, lowerLeft.y, tolerance);

  const auto images = modelSpaceImages(document->database());
  ASSERT_EQ(images.size(), 1u);
  AcDbRasterImage* image = nullptr;
  ASSERT_EQ(acdbOpenObject(image, images[0], AcDb::kForRead), Acad::eOk);
  AcGePoint3d origin;
  AcGeVector3d u, v;
  image->getOrientation(origin, u, v);
  image->close();
  EXPECT_NEAR(origin.x, lowerLeft.x, tolerance);
  EXPECT_NEAR(origin.y, lowerLeft.y, tolerance);
  EXPECT_NEAR(origin.x + u.x, lowerRight.x, tolerance);
  EXPECT_NEAR(origin.y + u.y, lowerRight.y, tolerance);
  EXPECT_NEAR(origin.x + v.x, upperLeft.x, tolerance);
  EXPECT_NEAR(origin.y + v.y, upperLeft.y, tolerance);

  // The drawing's coordinate system: the file's CRS, tied at its upper-left pixel centre.
  AcDbObjectId geoId;
  ASSERT_EQ(acdbGetGeoDataObjId(document->database(), geoId), Acad::eOk);
  AcDbGeoData* geo = nullptr;
  ASSERT_EQ(acdbOpenObject(geo, geoId, AcDb::kForRead), Acad::eOk);
  EXPECT_NEAR(geo->designPoint().x, gt[0] + 0.5 * gt[1] + 0.5 * gt[2], tolerance);
  EXPECT_NEAR(geo->designPoint().y, gt[3] + 0.5 * gt[4] + 0.5 * gt[5], tolerance);
  EXPECT_EQ(geo->referencePoint().x, geo->designPoint().x);
  EXPECT_EQ(geo->coordinateType(), AcDbGeoData::kCoordTypGrid);
  EXPECT_EQ(geo->horizontalUnits(), AcDb::kUnitsMeters);
  EXPECT_NE(std::wstring(geo->coordinateSystem()).find(L"SAD69"), std::wstring::npos);
  geo->close();
}

}  // namespace
