// sidtool end to end: a GeoTIFF made here with GDAL becomes a .sid file,
// `info` describes it, `extract` decodes a region to PNG, and bad input ends
// with one line on stderr and a non-zero exit.
#include "lti_test_support.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <limits>

namespace ltitest {
namespace {

// Runs the sidtool program through the shell and checks its exit status, its output and the files
// it makes. The fixture sends stdout and stderr to files in a temporary directory and hands them
// back as a ToolRun. Inputs are GDAL datasets held by an owning pointer that closes them when it
// goes out of scope. Closing is what completes a file on disk, so a dataset being written has to
// leave its scope before the tool runs. Results are read back independently: .sid files with the
// library's reader, PNG files with GDAL.
struct DatasetClose {
  void operator()(void* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<void, DatasetClose>;

// The result of one sidtool run.
struct ToolRun {
  int exitCode = -1;   // the process's exit status
  std::string out;     // what it wrote to stdout
  std::string err;     // what it wrote to stderr
};

// Each test has its own directory, but runs within a test overwrite the same out.txt and err.txt,
// so only the returned ToolRun keeps an earlier run's text.
class Sidtool : public ::testing::Test {
 protected:
  // GDAL finds no driver by name and opens no file until its drivers are registered; once for the
  // whole suite is enough.
  static void SetUpTestSuite() { GDALAllRegister(); }

  // The arguments are pasted into a shell command as they are, so file names must go through
  // quoted() and must not contain a single quote.
  ToolRun sidtool(const std::string& args) {
    const std::string command = std::string("'") + SIDTOOL_PATH + "' " + args + " >'" + dir.file("out.txt") + "' 2>'" +
                                dir.file("err.txt") + "'";
    const int status = std::system(command.c_str());
    ToolRun run;
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
    // 512. A shell that did not exit normally gives -1, which no expected code equals.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto out = readFile(dir.file("out.txt")), err = readFile(dir.file("err.txt"));
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
  }
  std::string quoted(const std::string& name) const { return "'" + dir.file(name) + "'"; }

  // A w x h GeoTIFF of `bands` bands of `type`, with a geo-transform and a WKT.
  Dataset makeTiff(const std::string& name, int w, int h, int bands, GDALDataType type) {
    GDALDriverH gtiff = GDALGetDriverByName("GTiff");
    Dataset ds(GDALCreate(gtiff, dir.file(name).c_str(), w, h, bands, type, nullptr));
    EXPECT_TRUE(ds);
    // GDAL's order is corner x, pixel width, row rotation, corner y, column rotation, pixel
    // height. This is a north-up image with its corner at (1000, 5000) and pixels 2 units wide and
    // high.
    double gt[6] = {1000, 2, 0, 5000, 0, -2};
    GDALSetGeoTransform(ds.get(), gt);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRSetFromUserInput(srs, "EPSG:32633");
    // OSRExportToWkt allocates this string and the caller owns it, so it is freed with CPLFree
    // once the dataset has been given the projection.
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    GDALSetProjection(ds.get(), wkt);
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    return ds;
  }

  testsupport::TempDir dir;
};

TEST_F(Sidtool, CreateInfoAndExtractAnRgbGeoTiff) {
  std::vector<std::uint8_t> pixels(300 * 200 * 3);
  // Neighbouring bytes differ, so a shifted column or swapped band shows up. The first pixel is
  // (0, 221, 187): for i = 1, 7919 >> 3 is 989, which keeps 221 as a byte.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
  std::string wkt;
  {
    Dataset tif = makeTiff("rgb.tif", 300, 200, 3, GDT_Byte);
    // The last three numbers describe interleaved RGB: 3 bytes to the next pixel, 900 (300 x 3) to
    // the next row, 1 to the next band.
    ASSERT_EQ(GDALDatasetRasterIO(tif.get(), GF_Write, 0, 0, 300, 200, pixels.data(), 300, 200, GDT_Byte, 3, nullptr,
                                  3, 900, 1),
              CE_None);
    wkt = GDALGetProjectionRef(tif.get());
  }
  ToolRun create = sidtool("create " + quoted("rgb.tif") + " " + quoted("rgb.sid"));
  ASSERT_EQ(create.exitCode, 0) << create.err;

  // The decoder sees the centre of the upper-left pixel, half a pixel in from GDAL's corner.
  ReaderPtr reader = openOk(dir.file("rgb.sid"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->getNumBands(), 3);
  EXPECT_EQ(reader->getDataType(), LTI_DATATYPE_UINT8);
  // 1000 + 2 / 2 = 1001, and below 5000 - 2 / 2 = 4999.
  EXPECT_EQ(reader->getGeoCoord().getX(), 1001);
  EXPECT_EQ(reader->getGeoCoord().getY(), 4999);
  EXPECT_EQ(reader->getGeoCoord().getXRes(), 2);
  EXPECT_EQ(reader->getGeoCoord().getYRes(), -2);
  // This must stop the test on null, because the next line compares the pointer with a
  // std::string, which reads through it.
  ASSERT_NE(reader->getGeoCoord().getWKT(), nullptr);
  EXPECT_EQ(reader->getGeoCoord().getWKT(), wkt);
  // An 8-bit input gets no stored range, unlike the float input further down.
  EXPECT_EQ(reader->getMinDynamicRange().getNumBands(), 0);

  ToolRun info = sidtool("info " + quoted("rgb.sid"));
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Size:          300 x 200"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Upper-left pixel centre: (1001, 4999)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Origin (corner, as gdalinfo): (1000, 5000)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("UTM zone 33N"), std::string::npos) << info.out;
  // 300 x 200 is halved once to 150 x 100, which fits in one 256-pixel tile, so there are two
  // levels.
  EXPECT_NE(info.out.find("Levels:        2"), std::string::npos) << info.out;

  ToolRun extract = sidtool("extract " + quoted("rgb.sid") + " 10 20 100 50 1 " + quoted("full.png"));
  ASSERT_EQ(extract.exitCode, 0) << extract.err;
  Dataset png(GDALOpen(dir.file("full.png").c_str(), GA_ReadOnly));
  ASSERT_TRUE(png);
  ASSERT_EQ(GDALGetRasterXSize(png.get()), 100);
  ASSERT_EQ(GDALGetRasterYSize(png.get()), 50);
  ASSERT_EQ(GDALGetRasterCount(png.get()), 3);
  std::vector<std::uint8_t> got(100 * 50 * 3);
  ASSERT_EQ(GDALDatasetRasterIO(png.get(), GF_Read, 0, 0, 100, 50, got.data(), 100, 50, GDT_Byte, 3, nullptr, 3, 300, 1),
            CE_None);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 300; ++x) {
      // x counts bytes, not pixels, hence the 300 for 100 RGB pixels. The region starts at column
      // 10, row 20, so its first byte is 20 * 900 + 10 * 3 = 18030 in the source.
      ASSERT_EQ(got[static_cast<size_t>(y) * 300 + x], pixels[static_cast<size_t>(20 + y) * 900 + 30 + x])
          << "row " << y << " byte " << x;
    }
  }

  // The region is given in full-resolution pixels and the magnification scales the output, so 300
  // x 200 at 0.5 becomes 150 x 100.
  ToolRun half = sidtool("extract " + quoted("rgb.sid") + " 0 0 300 200 0.5 " + quoted("half.png"));
  ASSERT_EQ(half.exitCode, 0) << half.err;
  Dataset small(GDALOpen(dir.file("half.png").c_str(), GA_ReadOnly));
  ASSERT_TRUE(small);
  EXPECT_EQ(GDALGetRasterXSize(small.get()), 150);
  EXPECT_EQ(GDALGetRasterYSize(small.get()), 100);
}

// A colour table is expanded as GDAL's -expand does: RGB, or RGBA when an
// entry is not opaque; the pixels are the table's colours, not its indices.
TEST_F(Sidtool, ColourTablesAreExpanded) {
  const struct {
    const char* name;
    const char* driver;
    bool transparent;
    int bands;
  } cases[] = {
      {"paletted.tif", "GTiff", false, 3},  // a TIFF palette holds no transparency
      {"paletted.png", "PNG", false, 3},
      {"paletted_alpha.png", "PNG", true, 4},
  };
  const GDALColorEntry entries[] = {{10, 20, 30, 255}, {200, 100, 50, 255}, {0, 255, 0, 255}, {7, 8, 9, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> indices(40 * 30);
    // Indices come in runs of seven, 0 to 3, and repeat every 28 pixels; pixels 21 to 27 have
    // index 3, the entry that may be transparent.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>((i / 7) % 4);
    {
      // PNG is written by copying a paletted in-memory image.
      Dataset mem(GDALCreate(GDALGetDriverByName("MEM"), "", 40, 30, 1, GDT_Byte, nullptr));
      ASSERT_TRUE(mem);
      GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
      for (int k = 0; k < 4; ++k) {
        // A copy is changed, because the entries are shared by all cases and must stay opaque for
        // the others.
        GDALColorEntry e = entries[k];
        if (c.transparent && k == 3) e.c4 = 0;
        GDALSetColorEntry(table, k, &e);
      }
      GDALRasterBandH band = GDALGetRasterBand(mem.get(), 1);
      ASSERT_EQ(GDALSetRasterColorTable(band, table), CE_None);
      // The band keeps its own copy of the table, so this one can be destroyed before the image is
      // copied.
      GDALDestroyColorTable(table);
      ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 40, 30, indices.data(), 40, 30, GDT_Byte, 0, 0), CE_None);
      Dataset out(GDALCreateCopy(GDALGetDriverByName(c.driver), dir.file(c.name).c_str(), mem.get(), FALSE, nullptr,
                                 nullptr, nullptr));
      ASSERT_TRUE(out);
    }
    // The colours as GDAL reads the table back from the written file.
    std::vector<GDALColorEntry> stored;
    {
      Dataset in(GDALOpen(dir.file(c.name).c_str(), GA_ReadOnly));
      ASSERT_TRUE(in);
      GDALColorTableH table = GDALGetRasterColorTable(GDALGetRasterBand(in.get(), 1));
      ASSERT_NE(table, nullptr);
      // Entries are copied by value, since the table belongs to the dataset and goes away with it
      // at the end of this block.
      for (int k = 0; k < 4; ++k) stored.push_back(*GDALGetColorEntry(table, k));
    }
    ToolRun create = sidtool("create " + quoted(c.name) + " " + quoted("p.sid"));
    ASSERT_EQ(create.exitCode, 0) << create.err;
    ReaderPtr reader = openOk(dir.file("p.sid"));
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->getNumBands(), c.bands);
    const Planes planes = readScene(*reader, 0, 0, 40, 30, 1.0);
    ASSERT_EQ(planes.status, 0u);
    // 13 shares no factor with the 28-pixel cycle of the indices, so the sampled pixels reach all
    // four colours.
    for (size_t i = 0; i < indices.size(); i += 13) {
      const GDALColorEntry& e = stored[indices[i]];
      if (e.c4 != 0) {  // the colour under a wholly transparent entry is GDAL's to choose
        EXPECT_EQ(planes.bands[0][i], e.c1) << i;
        EXPECT_EQ(planes.bands[1][i], e.c2) << i;
        EXPECT_EQ(planes.bands[2][i], e.c3) << i;
      }
      if (c.bands == 4) {
        EXPECT_EQ(planes.bands[3][i], e.c4) << i;
        EXPECT_EQ(e.c4, indices[i] == 3 ? 0 : 255) << i;
      }
    }
  }
}

TEST_F(Sidtool, FloatInputsGetTheirRangeFromTheDataIgnoringNoDataAndNaN) {
  {
    Dataset tif = makeTiff("f.tif", 64, 48, 1, GDT_Float32);
    GDALRasterBandH band = GDALGetRasterBand(tif.get(), 1);
    GDALSetRasterNoDataValue(band, -9999);
    std::vector<float> v(64 * 48);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 500) * 0.5f - 20.0f;  // -20 .. 229.5
    // Three traps for the range scan. Counting the no-data value would make the minimum -9999
    // instead of -20, and the NaN must not spoil either end. The 1e6 is real data, so it has to
    // become the maximum.
    v[3] = -9999;
    v[4] = std::numeric_limits<float>::quiet_NaN();
    v[5] = 1e6f;
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 64, 48, v.data(), 64, 48, GDT_Float32, 0, 0), CE_None);
  }
  ToolRun create = sidtool("create " + quoted("f.tif") + " " + quoted("f.sid"));
  ASSERT_EQ(create.exitCode, 0) << create.err;
  ReaderPtr reader = openOk(dir.file("f.sid"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->getDataType(), LTI_DATATYPE_FLOAT32);
  ASSERT_EQ(reader->getMinDynamicRange().getNumBands(), 1);
  // -20 comes from pixel 0. Both ends are exact as 32-bit floats, so plain equality is enough.
  EXPECT_EQ(reader->getMinDynamicRange().getSample(0).getValueAsDouble(), -20.0);
  EXPECT_EQ(reader->getMaxDynamicRange().getSample(0).getValueAsDouble(), 1e6);

  ToolRun extract = sidtool("extract " + quoted("f.sid") + " 0 0 64 48 1 " + quoted("f.png"));
  ASSERT_EQ(extract.exitCode, 0) << extract.err;
  Dataset png(GDALOpen(dir.file("f.png").c_str(), GA_ReadOnly));
  ASSERT_TRUE(png);
  EXPECT_EQ(GDALGetRasterCount(png.get()), 1);
  // The PNG has 8-bit samples, so the stored range is stretched to 0..255: -20 becomes 0 and 1e6
  // becomes 255. Pixels 3 and 4, the no-data value and the NaN, are read but not checked.
  std::uint8_t px[6];
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(png.get(), 1), GF_Read, 0, 0, 6, 1, px, 6, 1, GDT_Byte, 0, 0), CE_None);
  EXPECT_EQ(px[0], 0);    // the minimum
  EXPECT_EQ(px[5], 255);  // the maximum
}

TEST_F(Sidtool, PatternsAreCreatedWithTheirOptions) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool reads it. Its final newline must not reach the WKT compared below.
  ASSERT_TRUE(std::ofstream(dir.file("wkt.txt")) << "LOCAL_CS[\"pattern\"]\n");
  // As raw samples this image would take 480 GB (400000 x 300000 x 2 bands x 2 bytes). Without
  // --store the file is procedural, which keeps the test feasible.
  ToolRun create = sidtool("create --pattern checker --size 400000x300000 --bands 2 --type uint16 --geo 10,20,0.5,-0.5,0,0 "
                       "--wkt " + quoted("wkt.txt") + " " + quoted("p.sid"));
  ASSERT_EQ(create.exitCode, 0) << create.err;
  ReaderPtr reader = openOk(dir.file("p.sid"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->getWidth(), 400000);
  EXPECT_EQ(reader->getHeight(), 300000);
  EXPECT_EQ(reader->getNumBands(), 2);
  EXPECT_EQ(reader->getDataType(), LTI_DATATYPE_UINT16);
  EXPECT_EQ(reader->getGeoCoord().getXRes(), 0.5);
  EXPECT_STREQ(reader->getGeoCoord().getWKT(), "LOCAL_CS[\"pattern\"]");
  ToolRun info = sidtool("info " + quoted("p.sid"));
  EXPECT_NE(info.out.find("procedural, pattern \"checker\""), std::string::npos) << info.out;

  ToolRun stored = sidtool("create --pattern rings --size 600x400 --store " + quoted("s.sid"));
  ASSERT_EQ(stored.exitCode, 0) << stored.err;
  EXPECT_NE(sidtool("info " + quoted("s.sid")).out.find("stored"), std::string::npos);
}

TEST_F(Sidtool, RegionsStartingInTheLastColumnOrRowAreExtracted) {
  ASSERT_EQ(sidtool("create --pattern checker --size 3000x2000 " + quoted("e.sid")).exitCode, 0);
  // At 0.5 the image is 1500 columns wide, and column 2999 maps to 1499.5, which would round to
  // 1500, just past the last one. An output side is also at least one pixel: 1 x 0.25 would
  // otherwise round to 0.
  const struct {
    const char* region;
    int width, height;
  } cases[] = {
      {"2999 0 1 2000 0.5", 1, 1000},
      {"0 1999 3000 1 0.5", 1500, 1},
      {"2999 1999 1 1 0.25", 1, 1},
      {"2998 0 2 2000 0.5", 1, 1000},
  };
  for (const auto& c : cases) {
    const ToolRun run = sidtool("extract " + quoted("e.sid") + " " + c.region + " " + quoted("o.png"));
    ASSERT_EQ(run.exitCode, 0) << c.region << ": " << run.err;
    Dataset png(GDALOpen(dir.file("o.png").c_str(), GA_ReadOnly));
    ASSERT_TRUE(png) << c.region;
    EXPECT_EQ(GDALGetRasterXSize(png.get()), c.width) << c.region;
    EXPECT_EQ(GDALGetRasterYSize(png.get()), c.height) << c.region;
  }
}

TEST_F(Sidtool, InfoOnAFifoFailsAtOnce) {
  // Nothing ever writes to this FIFO, so an ordinary open for reading would wait forever.
  ASSERT_EQ(::mkfifo(dir.file("pipe.sid").c_str(), 0600), 0);
  // `timeout` ends a run that blocks on the FIFO with status 124.
  const std::string command = "timeout 20 '" + std::string(SIDTOOL_PATH) + "' info " + quoted("pipe.sid") + " 2>" +
                              quoted("err.txt");
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const auto err = readFile(dir.file("err.txt"));
  // rfind with position 0 can match only at the start, so this is a "starts with" test.
  EXPECT_EQ(std::string(err.begin(), err.end()).rfind("sidtool: ", 0), 0u);
}

// info says "none" exactly where the plug-in sees no georeference: pixel
// sizes of magnitude 1 in either direction, no rotation, neutral corner.
TEST_F(Sidtool, InfoReportsGeoreferenceByThePluginsRule) {
  // The images are 100 rows high, so the neutral corner is (0, 99). The last three cases each
  // break one part of the rule: the corner, the pixel size, the rotation.
  const struct {
    const char* geo;
    bool georeferenced;
  } cases[] = {
      {"0,99,1,-1,0,0", false},
      {"0,99,1,1,0,0", false},
      {"0,99,-1,-1,0,0", false},
      {"0,99,-1,1,0,0", false},
      {"0,0,1,-1,0,0", true},
      {"0,99,2,-2,0,0", true},
      {"0,99,1,-1,0.5,0", true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(sidtool(std::string("create --pattern gradient --size 50x100 --geo ") + c.geo + " " + quoted("g.sid"))
                  .exitCode,
              0)
        << c.geo;
    const ToolRun info = sidtool("info " + quoted("g.sid"));
    const bool none = info.out.find("Georeference:  none") != std::string::npos;
    EXPECT_EQ(!none, c.georeferenced) << c.geo << "\n" << info.out;
  }
}

TEST_F(Sidtool, BadInputEndsWithOneLineAndANonZeroExit) {
  // Exit code 2 stands for a command line the tool rejects, 1 for a well-formed command that then
  // fails. In the "not a .sid file" case err.txt does exist: the shell's redirection creates or
  // empties it before the tool starts.
  const struct {
    const char* name;
    std::string args;
    int exitCode;
  } cases[] = {
      {"no command", "", 2},
      {"unknown command", "frobnicate", 2},
      {"extract missing arguments", "extract " + quoted("x.sid") + " 1 2", 2},
      {"extract magnification 0", "extract " + quoted("x.sid") + " 0 0 10 10 0 " + quoted("o.png"), 2},
      {"size without height", "create --pattern gradient --size 100 " + quoted("o.sid"), 2},
      {"unknown type", "create --pattern gradient --size 10x10 --type int7 " + quoted("o.sid"), 2},
      {"no bands", "create --pattern gradient --size 10x10 --bands 0 " + quoted("o.sid"), 2},
      {"65 bands", "create --pattern gradient --size 10x10 --bands 65 " + quoted("o.sid"), 2},
      {"65535 bands", "create --pattern gradient --size 10x10 --bands 65535 " + quoted("o.sid"), 2},
      {"missing input", "create " + quoted("none.tif") + " " + quoted("o.sid"), 1},
      {"not a .sid file", "info " + quoted("err.txt"), 1},
      {"unknown pattern", "create --pattern spiral --size 10x10 " + quoted("o.sid"), 1},
      {"image too large", "create --pattern noise --size 400001x10 " + quoted("o.sid"), 1},
  };
  for (const auto& c : cases) {
    const ToolRun run = sidtool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
    // An empty text has to stop the test here, as size() - 1 below would wrap around.
    ASSERT_FALSE(run.err.empty()) << c.name;
    EXPECT_EQ(run.err.rfind("sidtool: ", 0), 0u) << c.name << ": " << run.err;
    // The first newline must be the last character, which means exactly one line. Exit code 2 is
    // held only to the prefix.
    if (c.exitCode == 1) {
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.name << ": " << run.err;
    }
  }
  // The band limit: the largest count it names is accepted.
  const ToolRun most = sidtool("create --pattern gradient --size 10x10 --bands 64 " + quoted("o.sid"));
  EXPECT_EQ(most.exitCode, 0) << most.err;
  // The message has to name the limit, so changing the accepted maximum means changing this text
  // and the 64 above together.
  EXPECT_NE(sidtool("create --pattern gradient --size 10x10 --bands 65 " + quoted("o.sid")).err.find("at most 64"),
            std::string::npos);
}

}  // namespace
}  // namespace ltitest
