// Plot requests from .sid files to temporary images in a drawing: where the
// tiles land, what their bitmaps hold, what a failure leaves (nothing), what
// a coarse plot decodes, and the threads that decode.
#include "arx/host_images.h"
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include "os/process.h"
#include "plot/plot_tiles.h"
#include "plot_drawing.h"
#include "printed_lines.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The session's entity shows the image on a skewed parallelogram.
const AcGePoint3d kOrigin{100, 200, 0};

// A source position (column, row from the top) of a drawing point on the
// parallelogram origin, origin + u, origin + v of a W x H image.
struct SourcePoint {
  double col;
  double row;
};
SourcePoint toSource(const AcGePoint3d& p, const AcGeVector3d& u, const AcGeVector3d& v, int W, int H) {
  const AcGeVector3d d = p - kOrigin;
  const double det = u.x * v.y - u.y * v.x;
  const double a = (d.x * v.y - d.y * v.x) / det;
  const double b = (u.x * d.y - u.y * d.x) / det;
  return {a * W, (1 - b) * H};
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PlotTiles : public plottest::PlotDrawing {
 protected:
  void TearDown() override {
    lti_test::resetFailures();
    PlotDrawing::TearDown();
  }
  // u and v of the session's entity for a W x H image: half a unit a pixel, skewed.
  static AcGeVector3d uFor(int W) { return {W * 0.5, W * 0.1, 0}; }
  static AcGeVector3d vFor(int H) { return {-H * 0.2, H * 0.5, 0}; }

  int render(MrSIDImage& image, const std::wstring& path, PlotSourceRect rect, double mag, int threads = 4) {
    return renderPlotRequest(image, path, imageId, rect, mag, kOrigin, uFor(image.m_width), vFor(image.m_height),
                             threads);
  }
  // Nothing of any tile anywhere: no file, no definition, no entity, no list entry.
  void expectNothingLeft(std::size_t entitiesBefore) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
      EXPECT_FALSE(entry.is_regular_file() && entry.path().extension() == ".bmp") << entry.path();
    EXPECT_TRUE(imageDefinitionNames().empty());
    EXPECT_EQ(modelEntities().size(), entitiesBefore);
    EXPECT_TRUE(plotState().temporaryPlotImages.empty());
  }

  testsupport::TempDir files;  // the .sid files
};

// Each tile's corners land on whole source pixels, on its layer, block and
// adjustments, and its bitmap holds exactly those source pixels.
TEST_F(PlotTiles, FullResolutionTilesLieOverTheirSourcePixels) {
  const int W = 9000, H = 64;
  const std::wstring path = testsupport::writePatternSid(files, "strip.sid", W, H, 3);
  MrSIDImage image;
  ASSERT_TRUE(image.open(path));
  ASSERT_EQ(render(image, path, {0, 0, W, H}, 1.0), 3);

  const auto& attached = plotState().temporaryPlotImages;
  ASSERT_EQ(attached.size(), 3u);
  const int expected[3][2] = {{0, 4100}, {4096, 4100}, {8192, 808}};  // x, width
  const std::vector<AcDbObjectId> entities = modelEntities();
  for (std::size_t t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    const TemporaryPlotImage& entry = attached[t];
    EXPECT_EQ(entities[t + 1], entry.entityId) << "appended after the existing entities, in tile order";
    AcDbRasterImage* tile = nullptr;
    ASSERT_EQ(acdbOpenObject(tile, entry.entityId, AcDb::kForRead), Acad::eOk);
    AcGePoint3d o;
    AcGeVector3d tu, tv;
    tile->getOrientation(o, tu, tv);
    EXPECT_EQ(tile->layerId(), layerId);
    EXPECT_EQ(tile->ownerId(), modelId);
    EXPECT_EQ(tile->brightness(), 70);
    EXPECT_EQ(tile->contrast(), 40);
    EXPECT_EQ(tile->fade(), 10);
    EXPECT_TRUE(tile->isSetDisplayOpt(AcDbRasterImage::kShow));
    EXPECT_TRUE(tile->isSetDisplayOpt(AcDbRasterImage::kShowUnAligned));
    EXPECT_EQ(tile->imageDefId(), entry.definitionId);
    tile->close();

    const SourcePoint lowerLeft = toSource(o, uFor(W), vFor(H), W, H);
    const SourcePoint upperRight = toSource(o + tu + tv, uFor(W), vFor(H), W, H);
    EXPECT_NEAR(lowerLeft.col, expected[t][0], 1e-6);
    EXPECT_NEAR(lowerLeft.row, H, 1e-6);
    EXPECT_NEAR(upperRight.col, expected[t][0] + expected[t][1], 1e-6);
    EXPECT_NEAR(upperRight.row, 0, 1e-6);

    AcDbRasterImageDef* definition = nullptr;
    ASSERT_EQ(acdbOpenObject(definition, entry.definitionId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(std::wstring(definition->sourceFileName()), entry.bitmapPath);
    auto copy = arx_host::hostImage(definition);
    definition->close();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->width, expected[t][1]);
    ASSERT_EQ(copy->height, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < copy->width; ++x)
        for (int band = 0; band < 3; ++band)
          ASSERT_EQ(copy->pixels[(static_cast<std::size_t>(y) * copy->width + x) * 4 + band],
                    testsupport::pattern8(expected[t][0] + x, y, band))
              << "pixel " << x << "," << y << " band " << band;
  }
}

TEST_F(PlotTiles, BitmapsAndDefinitionsAreNamedByProcessAndRunningNumber) {
  const std::wstring path = testsupport::writePatternSid(files, "strip.sid", 9000, 8, 3);
  MrSIDImage image;
  ASSERT_TRUE(image.open(path));
  ASSERT_EQ(render(image, path, {0, 0, 9000, 8}, 1.0), 3);
  ASSERT_EQ(render(image, path, {0, 0, 100, 8}, 1.0), 1);
  const auto& attached = plotState().temporaryPlotImages;
  ASSERT_EQ(attached.size(), 4u);
  const std::wstring first = std::filesystem::path(attached[0].bitmapPath).filename().wstring();
  const std::wstring prefix = L"MrSIDPlot_" + std::to_wstring(GetCurrentProcessId()) + L"_";
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << "named with the process id";
  const int index = std::stoi(first.substr(prefix.size()));
  std::vector<std::wstring> definitions = imageDefinitionNames();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(attached[k].bitmapPath, (tempFolder() / (prefix + std::to_wstring(index + k) + L".bmp")).wstring());
    EXPECT_EQ(definitions[k], L"MrSID_PlotView_" + std::to_wstring(index + k));
  }
}

// A coarser plot decodes at a power of two and reduces by area averaging;
// the tile lies over the source pixels its decode truly covers.
TEST_F(PlotTiles, ReducedTilesLieOverTheDecodedGrid) {
  const int W = 9000, H = 64;
  const std::wstring path = testsupport::writePatternSid(files, "strip.sid", W, H, 3);
  MrSIDImage image;
  ASSERT_TRUE(image.open(path));
  ASSERT_EQ(render(image, path, {101, 3, 8000, 50}, 0.3), 1);
  const TemporaryPlotImage& entry = plotState().temporaryPlotImages.at(0);
  AcDbRasterImage* tile = nullptr;
  ASSERT_EQ(acdbOpenObject(tile, entry.entityId, AcDb::kForRead), Acad::eOk);
  AcGePoint3d o;
  AcGeVector3d tu, tv;
  tile->getOrientation(o, tu, tv);
  tile->close();
  const SourcePoint lowerLeft = toSource(o, uFor(W), vFor(H), W, H);
  const SourcePoint upperRight = toSource(o + tu + tv, uFor(W), vFor(H), W, H);
  // Decoded at 1/2: the grid of pairs of source pixels around the request.
  EXPECT_NEAR(lowerLeft.col, 100, 1e-6);
  EXPECT_NEAR(lowerLeft.row, 54, 1e-6);
  EXPECT_NEAR(upperRight.col, 8102, 1e-6);
  EXPECT_NEAR(upperRight.row, 2, 1e-6);
  AcDbRasterImageDef* definition = nullptr;
  ASSERT_EQ(acdbOpenObject(definition, entry.definitionId, AcDb::kForRead), Acad::eOk);
  auto copy = arx_host::hostImage(definition);
  definition->close();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 2400) << "ceil(8000 x 0.3)";
  EXPECT_EQ(copy->height, 15) << "ceil(50 x 0.3)";
}

// 400000 x 400000 at 1/256: one tile of 1563 pixels a side, decoded from the
// 1/256 level only, not from readRegion's 1/32.
TEST_F(PlotTiles, ACoarsePlotDecodesAboutItsBitmapsSize) {
  const std::wstring path = testsupport::writeProceduralSid(files, "huge.sid", 400000, 400000);
  MrSIDImage image;
  ASSERT_TRUE(image.open(path));
  // No path of its own: the one thread decodes with this image's reader, whose counts are read here.
  ASSERT_EQ(render(image, L"", {0, 0, 400000, 400000}, 1.0 / 256), 1);
  const auto tiles = lti_test::decodedTilesByLevel(image.m_reader.get());
  ASSERT_GT(tiles.size(), 8u);
  std::uint64_t decodedTiles = 0;
  for (std::size_t level = 0; level < tiles.size(); ++level) {
    if (level < 8) {
      EXPECT_EQ(tiles[level], 0u) << "level " << level << " is finer than the plot";
    }
    decodedTiles += tiles[level];
  }
  const std::uint64_t bitmapSide = 1563;
  EXPECT_LE(decodedTiles * 256 * 256, 4 * bitmapSide * bitmapSide) << "at most twice the bitmap a side";

  AcDbRasterImageDef* definition = nullptr;
  ASSERT_EQ(acdbOpenObject(definition, plotState().temporaryPlotImages.at(0).definitionId, AcDb::kForRead),
            Acad::eOk);
  EXPECT_EQ(definition->size(), AcGeVector2d(1563, 1563));
  definition->close();
}

// Every failure leaves no file, no definition, no entity and no list entry.
TEST_F(PlotTiles, FailuresLeaveNothing) {
  const std::wstring path = testsupport::writePatternSid(files, "strip.sid", 9000, 8, 3);
  const std::size_t entitiesBefore = modelEntities().size();
  struct Case {
    const char* name;
    std::function<void(MrSIDImage&)> arrange;  // sets up the failure
    std::function<void()> undo;                // takes it back
    const wchar_t* reason;                     // what the line about the tiles says
  };
  std::ofstream(root.file("plain-file")) << "x";
  // A folder of 251 characters: it fits a path, a tile's name in it does not.
  const std::size_t folderLength = tempFolder().native().size();
  const std::wstring longRoot = (root.path() / std::string(250 - folderLength, 'r')).wstring();
  std::filesystem::create_directory(longRoot);
  const Case cases[] = {
      {"NoTemporaryFolder", [&](MrSIDImage&) { os_test::setTempRoot(root.wfile("plain-file")); },
       [&] { os_test::setTempRoot(root.path().wstring()); }, L"(no temporary folder or bitmap name)"},
      {"NamesThatDoNotFit",
       [&](MrSIDImage&) {
         os_test::setTempRoot(longRoot);
         ASSERT_EQ(tempFolder().native().size(), 251u);
       },
       [&] { os_test::setTempRoot(root.path().wstring()); }, L"(no temporary folder or bitmap name)"},
      {"DecodeFails", [](MrSIDImage&) { lti_test::failNextReads(1000); }, [] { lti_test::resetFailures(); },
       L"(the decoder gave no pixels)"},
      // A closed image plans no tiles: nothing to report.
      {"ImageNotOpen", [](MrSIDImage& image) { image.close(); }, [] {}, nullptr},
      {"SourceEntityErased",
       [&](MrSIDImage&) {
         AcDbEntity* entity = nullptr;
         ASSERT_EQ(acdbOpenObject(entity, imageId, AcDb::kForWrite), Acad::eOk);
         entity->erase();
         entity->close();
       },
       [&] {
         AcDbObject* entity = nullptr;
         ASSERT_EQ(acdbOpenAcDbObject(entity, imageId, AcDb::kForWrite, true), Acad::eOk);
         entity->erase(false);
         entity->close();
       },
       L"(the drawing did not take a bitmap)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MrSIDImage image;
    ASSERT_TRUE(image.open(path));
    c.arrange(image);
    // Own decoders and the shared one alike; each request says so once.
    arx_test::clearCommandLine();
    EXPECT_EQ(render(image, path, {0, 0, 9000, 8}, 1.0), 0);
    EXPECT_EQ(render(image, L"", {0, 0, 9000, 8}, 1.0), 0);
    const std::vector<std::wstring> lines = testsupport::printedLines();
    c.undo();
    expectNothingLeft(entitiesBefore);
    if (c.reason == nullptr) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"Veltrane: 3 of 3 plot tiles of " + path + L" were not made " + c.reason +
                            L"; the page shows the drawing's own lower-resolution image there.");
    EXPECT_NE(lines[1].find(L"3 of 3 plot tiles of an image were not made"), std::wstring::npos) << lines[1];
  }
}

// A file or a link planted at a tile's name stays untouched; the tile takes
// the next free name, so the page keeps its full resolution and says nothing.
TEST_F(PlotTiles, WhatIsPlantedAtATilesNameIsPassedOver) {
  const std::wstring path = testsupport::writePatternSid(files, "strip.sid", 9000, 8, 3);
  MrSIDImage image;
  ASSERT_TRUE(image.open(path));
  ASSERT_EQ(render(image, path, {0, 0, 100, 8}, 1.0), 1);
  const std::wstring known = std::filesystem::path(plotState().temporaryPlotImages[0].bitmapPath).filename().wstring();
  const std::wstring prefix = known.substr(0, known.rfind(L'_') + 1);
  const int next = std::stoi(known.substr(prefix.size())) + 1;
  const std::filesystem::path folder = tempFolder();
  const std::filesystem::path planted = folder / (prefix + std::to_wstring(next) + L".bmp");
  const std::filesystem::path link = folder / (prefix + std::to_wstring(next + 1) + L".bmp");
  const std::filesystem::path dangling = folder / (prefix + std::to_wstring(next + 3) + L".bmp");
  std::ofstream(planted) << "planted";
  std::ofstream(files.file("victim")) << "victim";
  std::filesystem::create_symlink(files.path() / "victim", link);
  std::filesystem::create_symlink(files.path() / "nothing", dangling);

  arx_test::clearCommandLine();
  EXPECT_EQ(render(image, path, {0, 0, 9000, 8}, 1.0), 3) << "every tile, under other names";
  EXPECT_TRUE(testsupport::printedLines().empty());
  EXPECT_EQ(readFile(planted), "planted");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_FALSE(std::filesystem::exists(files.path() / "nothing")) << "nothing written through a dangling link";
  EXPECT_EQ(readFile(files.path() / "victim"), "victim");
  std::vector<std::wstring> names;
  for (const TemporaryPlotImage& image : plotState().temporaryPlotImages)
    names.push_back(std::filesystem::path(image.bitmapPath).filename().wstring());
  ASSERT_EQ(names.size(), 4u);
  for (const std::wstring& name : {planted.filename().wstring(), link.filename().wstring(), dangling.filename().wstring()})
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << "taken: " << std::string(name.begin(), name.end());
}

// Bitmaps that processes which no longer run left in the folder go; those
// of running processes, links and other files stay.
TEST_F(PlotTiles, BitmapsOfEndedProcessesAreRemoved) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::filesystem::path folder = files.path();
  const auto bitmap = [&](unsigned long pid, int n) {
    return folder / ("MrSIDPlot_" + std::to_string(pid) + "_" + std::to_string(n) + ".bmp");
  };
  const std::filesystem::path endedOnes[] = {bitmap(ended, 1), bitmap(ended, 27)};
  const std::filesystem::path kept[] = {bitmap(GetCurrentProcessId(), 1), bitmap(getppid(), 2),
                                        folder / "MrSIDPlot_x_1.bmp", folder / "MrSIDPlot_1_1.bmp.keep",
                                        folder / "notes.bmp"};
  for (const auto& file : endedOnes) std::ofstream(file) << "left";
  for (const auto& file : kept) std::ofstream(file) << "kept";
  std::ofstream(files.file("target")) << "target";
  std::filesystem::create_symlink(folder / "target", bitmap(ended, 2));

  removeStalePlotBitmaps(folder.wstring() + L"/", GetCurrentProcessId());
  for (const auto& file : endedOnes) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  for (const auto& file : kept) EXPECT_EQ(readFile(file), "kept") << file;
  EXPECT_TRUE(std::filesystem::is_symlink(bitmap(ended, 2)));
  EXPECT_EQ(readFile(folder / "target"), "target");
}

struct BitmapNameCase {
  const char* name;
  const wchar_t* fileName;
  bool isBitmap;
  unsigned long processId;
};

class PlotBitmapName : public ::testing::TestWithParam<BitmapNameCase> {};

TEST_P(PlotBitmapName, GivesItsProcessId) {
  unsigned long processId = 0;
  EXPECT_EQ(plotBitmapProcessId(GetParam().fileName, processId), GetParam().isBitmap);
  if (GetParam().isBitmap) {
    EXPECT_EQ(processId, GetParam().processId);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlotBitmapName,
    ::testing::Values(BitmapNameCase{"Plain", L"MrSIDPlot_4242_7.bmp", true, 4242},
                      BitmapNameCase{"LargestId", L"MrSIDPlot_4294967295_1.bmp", true, 4294967295ul},
                      BitmapNameCase{"IdTooLarge", L"MrSIDPlot_4294967296_1.bmp", false, 0},
                      BitmapNameCase{"NoNumber", L"MrSIDPlot__1.bmp", false, 0},
                      BitmapNameCase{"NoIndex", L"MrSIDPlot_12_.bmp", false, 0},
                      BitmapNameCase{"OtherEnding", L"MrSIDPlot_12_1.bmp.part", false, 0},
                      BitmapNameCase{"OtherPrefix", L"MrSIDPlots_12_1.bmp", false, 0},
                      BitmapNameCase{"Signed", L"MrSIDPlot_-12_1.bmp", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Up to four threads, with decoders of their own or sharing the caller's
// under its mutex, give the same tiles as one thread.
TEST_F(PlotTiles, ThreadsGiveTheSameTilesAsOne) {
  const std::wstring path = testsupport::writePatternSid(files, "wide.sid", 17000, 24, 3);
  struct Run {
    const char* name;
    bool ownDecoders;
    int threads;
  };
  std::vector<std::vector<std::string>> bitmaps;
  for (Run run : {Run{"one thread", true, 1}, Run{"own decoders", true, 4}, Run{"shared decoder", false, 4}}) {
    SCOPED_TRACE(run.name);
    plotState().temporaryPlotImages.clear();
    MrSIDImage image;
    ASSERT_TRUE(image.open(path));
    ASSERT_EQ(render(image, run.ownDecoders ? path : L"", {0, 0, 17000, 24}, 1.0, run.threads), 5);
    std::vector<std::string> contents;
    for (const TemporaryPlotImage& entry : plotState().temporaryPlotImages)
      contents.push_back(readFile(entry.bitmapPath));
    bitmaps.push_back(contents);
  }
  EXPECT_EQ(bitmaps[1], bitmaps[0]);
  EXPECT_EQ(bitmaps[2], bitmaps[0]);
}

}  // namespace
