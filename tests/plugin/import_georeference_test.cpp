// A real georeferenced image imported through MRSIDIMPORT lands where GDAL
// says its source lies, north-up, south-up, rotated or sheared: the SUCCESS
// corner and the entity's four corners agree with the corner coordinates of
// the geo-transform to a thousandth of a pixel, and the drawing takes its
// coordinate system.
#include "dbGeoData.h"
#include "plugin_host.h"
#include "temp_dir.h"

#include <gdal.h>

#include <gtest/gtest.h>

#include <algorithm>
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

// The CBERS scene under another geo-transform, made from the north-up one.
struct GeoTransformCase {
  const char* name;
  // The new transform from the file's own (pixel size p, upper-left corner x0, y0).
  void (*make)(const double* own, double* out);
};

const GeoTransformCase kTransforms[] = {
    {"NorthUp", [](const double* g, double* o) { std::copy(g, g + 6, o); }},
    // Row 0 at the south edge: y grows down the rows.
    {"SouthUp", [](const double* g, double* o) {
       const double o2[6] = {g[0], g[1], 0, g[3] - 2810 * -g[5], 0, -g[5]};
       std::copy(o2, o2 + 6, o);
     }},
    {"Rotated30Degrees", [](const double* g, double* o) {
       const double p = g[1], c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
       const double o2[6] = {g[0], p * c, p * s, g[3], p * s, -p * c};
       std::copy(o2, o2 + 6, o);
     }},
    // Columns lean: each row steps a fifth of a pixel east as well as south.
    {"Sheared", [](const double* g, double* o) {
       const double o2[6] = {g[0], g[1], 0.2 * g[1], g[3], 0, g[5]};
       std::copy(o2, o2 + 6, o);
     }},
    {"ShearedAndRotated", [](const double* g, double* o) {
       const double p = g[1];
       const double o2[6] = {g[0], 0.9 * p, 0.3 * p, g[3], 0.25 * p, -1.1 * p};
       std::copy(o2, o2 + 6, o);
     }},
};

class ImportGeoreference : public testsupport::PluginHost, public ::testing::WithParamInterface<GeoTransformCase> {
 protected:
  testsupport::TempDir dir;
};

// The file under the case's geo-transform lands with its four corners on
// GDAL's, its first row where the transform puts it.
TEST_P(ImportGeoreference, ImageLandsOnGdalsCorners) {
  GDALAllRegister();
  std::unique_ptr<void, DatasetClose> own(GDALOpen(kCbers, GA_ReadOnly));
  ASSERT_TRUE(own) << "missing sample data: run ./run test, which fetches it: " << kCbers;
  double ownTransform[6], gt[6];
  ASSERT_EQ(GDALGetGeoTransform(own.get(), ownTransform), CE_None);
  const int width = GDALGetRasterXSize(own.get()), height = GDALGetRasterYSize(own.get());
  ASSERT_EQ(height, 2810) << "the cases assume the sample's height";
  GetParam().make(ownTransform, gt);
  // A virtual copy that differs only in its geo-transform.
  const std::string vrt = dir.file("cbers.vrt");
  {
    std::unique_ptr<void, DatasetClose> copy(
        GDALCreateCopy(GDALGetDriverByName("VRT"), vrt.c_str(), own.get(), FALSE, nullptr, nullptr, nullptr));
    ASSERT_TRUE(copy);
    ASSERT_EQ(GDALSetGeoTransform(copy.get(), gt), CE_None);
  }
  const std::string command =
      std::string("'") + SIDTOOL_PATH + "' create '" + vrt + "' '" + dir.file("cbers.sid") + "' >/dev/null 2>&1";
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
  // The entity's origin is the outer corner of the last row's first pixel;
  // u runs along that row, v back to row 0.
  const AcGePoint3d lastRowStart = corner(0, height), lastRowEnd = corner(width, height),
                    firstRowStart = corner(0, 0), firstRowEnd = corner(width, 0);
  const double tolerance = 0.001 * std::hypot(gt[1], gt[4]);
  EXPECT_NEAR(x, lastRowStart.x, tolerance);
  EXPECT_NEAR(y, lastRowStart.y, tolerance);

  const auto images = modelSpaceImages(document->database());
  ASSERT_EQ(images.size(), 1u);
  AcDbRasterImage* image = nullptr;
  ASSERT_EQ(acdbOpenObject(image, images[0], AcDb::kForRead), Acad::eOk);
  AcGePoint3d origin;
  AcGeVector3d u, v;
  image->getOrientation(origin, u, v);
  image->close();
  const std::pair<AcGePoint3d, AcGePoint3d> corners[] = {{origin, lastRowStart},
                                                         {origin + u, lastRowEnd},
                                                         {origin + v, firstRowStart},
                                                         {origin + u + v, firstRowEnd}};
  for (const auto& [placed, gdal] : corners) {
    EXPECT_NEAR(placed.x, gdal.x, tolerance);
    EXPECT_NEAR(placed.y, gdal.y, tolerance);
  }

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

INSTANTIATE_TEST_SUITE_P(Cbers, ImportGeoreference, ::testing::ValuesIn(kTransforms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
