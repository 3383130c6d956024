// End to end: veltrane-host draws linework on layers, clipped images, images
// with their display switched off and draw order, on screen and on plot
// pages, the same after saving and opening again; DBMOD and undo.
#include "../support/png_writer.h"
#include "atil/host_image_loader.h"
#include "expected_picture.h"
#include "host_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Colour;
using testsupport::expectPicture;
using Expected = testsupport::ExpectedPicture;

constexpr Colour kBackground{33, 40, 48};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kImage{0x30, 0x80, 0xC0};  // the test image's one colour
constexpr Colour kRed{255, 0, 0};
constexpr Colour kGreen{0, 255, 0};

// Where drawing coordinates land on a picture: pixel x = left + scale * x,
// pixel y = bottom - scale * y. Thread-safety: a plain value.
struct Mapping {
  double left, bottom, scale;  // the drawing origin's pixel and pixels a unit
  Colour background;           // the picture's background
  Colour frame;                // image frames on it
  int width, height;           // the picture's size
  int px(double x) const { return static_cast<int>(std::lround(left + scale * x)); }
  int py(double y) const { return static_cast<int>(std::lround(bottom - scale * y)); }
  // The pixels of the drawing rectangle (x0,y0)-(x1,y1).
  void fill(Expected& picture, double x0, double y0, double x1, double y1, const Colour& c) const {
    picture.rect(px(x0), py(y1), px(x1), py(y0), c);
  }
  void ring(Expected& picture, double x0, double y0, double x1, double y1, const Colour& c) const {
    picture.ring(px(x0), py(y1), px(x1), py(y0), c);
  }
  // A one-pixel horizontal line, both ends included.
  void hline(Expected& picture, double x0, double x1, double y, const Colour& c) const {
    picture.rect(px(x0), py(y), px(x1) + 1, py(y) + 1, c);
  }
};

// The screen: ZOOM C 20,10 40 on 200 x 100 pixels, 2.5 pixels a unit.
constexpr Mapping kScreen{50, 75, 2.5, kBackground, kWhite, 200, 100};
// The page: WINDOW 0,0 40,20 fitted to 8 x 4 inches at 25 dpi, 5 pixels a unit.
constexpr Mapping kPage{0, 100, 5, kWhite, kBlack, 200, 100};

// What the scene shows after a case's commands. The scene: a 40 x 20 image
// at (0,0), then a red solid over (8,8)-(16,14) on layer "red", then a green
// line from (4,4) to (36,4) on layer "green". Thread-safety: a plain value.
struct Shown {
  bool imagePixels = true;      // the image's pixels
  bool frame = true;            // its frame
  bool clipped = false;         // pixels and frame only in (clipX0,clipY0)-(clipX1,clipY1)
  double clip[4] = {0, 0, 0, 0};
  bool lShape = false;          // pixels only in (0,0)-(40,10) and (0,10)-(20,20), no frame
  bool solid = true;            // the red solid
  bool line = true;             // the line
  Colour lineColour = kGreen;   // in its layer's colour
  bool lineUnderImage = false;  // drawn before the image (hidden by it)
  bool imageOnTop = false;      // a second copy of the image covers everything
  bool secondLine = false;      // a green line from (4,6) to (36,6), on top
};

Expected expectedPicture(const Mapping& m, const Shown& s) {
  Expected picture(m.width, m.height, m.background);
  if (s.line && s.lineUnderImage) m.hline(picture, 4, 36, 4, s.lineColour);
  auto image = [&] {
    if (s.imagePixels && s.lShape) {
      m.fill(picture, 0, 0, 40, 10, kImage);
      m.fill(picture, 0, 10, 20, 20, kImage);
    } else if (s.imagePixels && s.clipped) {
      m.fill(picture, s.clip[0], s.clip[1], s.clip[2], s.clip[3], kImage);
    } else if (s.imagePixels) {
      m.fill(picture, 0, 0, 40, 20, kImage);
    }
    if (s.frame && s.clipped) m.ring(picture, s.clip[0], s.clip[1], s.clip[2], s.clip[3], m.frame);
    else if (s.frame && !s.lShape) m.ring(picture, 0, 0, 40, 20, m.frame);
  };
  image();
  if (s.solid) m.fill(picture, 8, 8, 16, 14, kRed);
  if (s.line && !s.lineUnderImage) m.hline(picture, 4, 36, 4, s.lineColour);
  if (s.imageOnTop) image();
  if (s.secondLine) m.hline(picture, 4, 36, 6, kGreen);
  return picture;
}

// One script of the table. Thread-safety: a plain value.
struct DrawingCase {
  const char* name;                    // the test's name
  std::vector<std::string> commands;   // after the scene is built
  Shown shown;                         // what the screen and the page show
  const char* printed = nullptr;       // a line the commands print, or null
};

// Runs veltrane-host on scripts. Thread-safety: one test thread.
class DrawingHost : public ::testing::Test {
 protected:
  void SetUp() override { test_png::write(image, 40, 20, 0x3080C0FFu); }
  std::string run(const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return testsupport::runHost(dir, "--virtual-clock --screen 200x100", script);
  }
  std::vector<std::string> scene() const {
    return {"NEW",
            "LAYER NEW red 255,0,0",
            "LAYER NEW green 0,255,0",
            "-IMAGEATTACH " + image + " 0,0 1",
            "LAYER SET red",
            "SOLID 8,8 16,8 8,14 16,14",
            "LAYER SET green",
            "LINE 4,4 36,4"};
  }
  static std::vector<std::string> pictures(const std::string& shot, const std::string& page) {
    return {"ZOOM C 20,10 40", "SCREENSHOT " + shot, "PLOT " + page + " WINDOW 0,0 40,20 FIT PAPER 8,4 IN DPI 25"};
  }

  testsupport::TempDir dir;                  // the run's files
  std::string image = dir.file("image.png");  // 40 x 20 pixels of kImage
};

class DrawingScripts : public DrawingHost, public ::testing::WithParamInterface<DrawingCase> {};

// Each case draws the same on screen and on the page, and again after the
// drawing was saved, closed and opened.
TEST_P(DrawingScripts, ScreenAndPageShowTheDrawingBeforeAndAfterSaving) {
  const DrawingCase& c = GetParam();
  const std::string drawing = dir.file("drawing.dwg");
  std::vector<std::string> script = scene();
  for (std::string command : c.commands) {
    if (std::size_t at = command.find("@IMAGE@"); at != std::string::npos) command.replace(at, 7, image);
    script.push_back(command);
  }
  for (const std::string& line : pictures(dir.file("shot1.png"), dir.file("page1.png"))) script.push_back(line);
  script.insert(script.end(), {"SAVE " + drawing, "CLOSE", "OPEN " + drawing});
  for (const std::string& line : pictures(dir.file("shot2.png"), dir.file("page2.png"))) script.push_back(line);
  const std::string output = run(script);
  if (c.printed != nullptr) {
    EXPECT_NE(output.find(c.printed), std::string::npos) << output;
  }
  EXPECT_EQ(output.find("Unsaved changes"), std::string::npos) << output;
  Expected screen = expectedPicture(kScreen, c.shown), page = expectedPicture(kPage, c.shown);
  expectPicture(dir.file("shot1.png"), screen);
  expectPicture(dir.file("page1.png"), page);
  expectPicture(dir.file("shot2.png"), screen);
  expectPicture(dir.file("page2.png"), page);
}

Shown with(void (*change)(Shown&)) {
  Shown shown;
  change(shown);
  return shown;
}

const DrawingCase kCases[] = {
    {"LinesAndSolidsOnLayersOverAnImage", {}, Shown{}},
    {"LayerOff", {"LAYER OFF red"}, with([](Shown& s) { s.solid = false; })},
    {"LayerOffAndOnAgain", {"LAYER OFF red", "LAYER ON red"}, Shown{}},
    {"LayerFrozen", {"LAYER FREEZE red"}, with([](Shown& s) { s.solid = false; })},
    {"LayerFrozenAndThawed", {"LAYER FREEZE red", "LAYER THAW red"}, Shown{}},
    {"CurrentLayerCannotBeFrozen", {"LAYER FREEZE green"}, Shown{},
     "LAYER: the current layer cannot be frozen."},
    {"LayerLockedKeepsItsEntitiesAsTheyAre", {"LAYER LOCK green", "CHPROP LAST LAYER red"}, Shown{},
     "CHPROP: the entity is on a locked layer."},
    {"LineMovedToAnotherLayer", {"CHPROP LAST LAYER red"}, with([](Shown& s) { s.lineColour = kRed; })},
    {"InvisibleEntity", {"CHPROP LAST VISIBILITY INVISIBLE"}, with([](Shown& s) { s.line = false; })},
    {"ImageClippedToARectangle", {"IMAGECLIP LAST 10,2 30,16"}, with([](Shown& s) {
       s.clipped = true;
       s.clip[0] = 10, s.clip[1] = 2, s.clip[2] = 30, s.clip[3] = 16;
     })},
    {"ImageClippedToTheRectanglesPartOnIt", {"IMAGECLIP LAST -10,-10 30,16"}, with([](Shown& s) {
       s.clipped = true;
       s.clip[0] = 0, s.clip[1] = 0, s.clip[2] = 30, s.clip[3] = 16;
     })},
    {"ImageClippedToAPolygon", {"IMAGEFRAME 0", "IMAGECLIP LAST POLY 0,0 40,0 40,10 20,10 20,20 0,20"},
     with([](Shown& s) {
       s.lShape = true;
       s.frame = false;
     })},
    {"PolygonOutsideTheImageRefused", {"IMAGECLIP LAST POLY 0,0 50,0 0,20"}, Shown{},
     "IMAGECLIP: the boundary must lie inside the image."},
    {"ClippingOffAgain", {"IMAGECLIP LAST 10,2 30,16", "IMAGECLIP LAST OFF"}, Shown{}},
    {"ClippingOffAndOnAgain", {"IMAGECLIP LAST 10,2 30,16", "IMAGECLIP LAST OFF", "IMAGECLIP LAST ON"},
     with([](Shown& s) {
       s.clipped = true;
       s.clip[0] = 10, s.clip[1] = 2, s.clip[2] = 30, s.clip[3] = 16;
     })},
    {"ClipBoundaryDeleted", {"IMAGECLIP LAST 10,2 30,16", "IMAGECLIP LAST DELETE", "IMAGECLIP LAST ON"}, Shown{},
     "IMAGECLIP: the image has no clip boundary."},
    {"ImageDisplaySwitchedOff", {"IMAGESHOW LAST OFF"}, with([](Shown& s) { s.imagePixels = false; })},
    {"ImageDisplaySwitchedOffAndOn", {"IMAGESHOW LAST OFF", "IMAGESHOW LAST ON"}, Shown{}},
    {"LineSentToTheBack", {"DRAWORDER LAST BACK"}, with([](Shown& s) { s.lineUnderImage = true; })},
    {"LineSentToTheBackAndBroughtToTheFront", {"DRAWORDER LAST BACK", "DRAWORDER LAST FRONT"}, Shown{}},
    {"EntityAddedAfterReorderingComesOnTop", {"DRAWORDER LAST BACK", "LINE 4,6 36,6"}, with([](Shown& s) {
       s.lineUnderImage = true;
       s.secondLine = true;
     })},
    {"ImageAttachedLastCoversTheRest", {"-IMAGEATTACH @IMAGE@ 0,0 1"},
     with([](Shown& s) { s.imageOnTop = true; })},
    {"ImageAttachedLastSentToTheBack", {"-IMAGEATTACH @IMAGE@ 0,0 1", "DRAWORDER LAST BACK"}, Shown{}},
};

std::string caseName(const ::testing::TestParamInfo<DrawingCase>& info) { return info.param.name; }
void PrintTo(const DrawingCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, DrawingScripts, ::testing::ValuesIn(kCases), caseName);

// The colour of one pixel of a written picture.
Colour pixelOf(const std::string& path, int x, int y) {
  atil_host::HostImage picture;
  EXPECT_EQ(atil_host::loadHostImage({std::wstring(path.begin(), path.end())}, picture), atil_host::LoadStatus::kOk)
      << path;
  if (x >= picture.width || y >= picture.height) return {-1, -1, -1};
  const std::uint8_t* p = picture.row(y) + x * 4;
  return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

// Layout1 with two floating viewports, (20,110)-(100,170) and
// (180,110)-(260,170), each showing the model at 2 paper units a model unit:
// the red solid's centre (12,11) lies at paper (44,142) in the first and
// (204,142) in the second. On screen (ZOOM C 150,100 200, half a pixel a
// paper unit) those are pixels (47,29) and (127,29); on the page (1 pixel a
// paper unit) (44,68) and (204,68).
TEST_F(DrawingHost, LayerFrozenInOneViewportShowsInTheOther) {
  const std::string drawing = dir.file("layout.dwg");
  std::vector<std::string> script = scene();
  auto pictures = [&](const std::string& tag) {
    script.insert(script.end(), {"ZOOM C 150,100 200", "SCREENSHOT " + dir.file("shot" + tag + ".png"),
                                 "PLOT " + dir.file("page" + tag + ".png") + " SCALE 1:5 PAPER 59.4,42 DPI 127"});
  };
  script.insert(script.end(), {"LAYOUT Layout1", "MVIEW 20,110 100,170", "MVIEW 180,110 260,170", "MSPACE",
                               "VPLAYER FREEZE red", "PSPACE"});
  pictures("1");
  script.insert(script.end(), {"SAVE " + drawing, "CLOSE", "OPEN " + drawing, "LAYOUT Layout1"});
  pictures("2");
  script.insert(script.end(), {"MSPACE", "VPLAYER THAW red", "PSPACE", "VPLAYER FREEZE red"});
  pictures("3");
  const std::string output = run(script);
  EXPECT_NE(output.find("VPLAYER: no floating viewport is active (use MSPACE)."), std::string::npos) << output;
  for (const char* tag : {"1", "2"}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(pixelOf(dir.file(std::string("shot") + tag + ".png"), 47, 29), kImage);
    EXPECT_EQ(pixelOf(dir.file(std::string("shot") + tag + ".png"), 127, 29), kRed);
    EXPECT_EQ(pixelOf(dir.file(std::string("page") + tag + ".png"), 44, 68), kImage);
    EXPECT_EQ(pixelOf(dir.file(std::string("page") + tag + ".png"), 204, 68), kRed);
  }
  EXPECT_EQ(pixelOf(dir.file("shot3.png"), 47, 29), kRed);
  EXPECT_EQ(pixelOf(dir.file("page3.png"), 44, 68), kRed);
  EXPECT_EQ(pixelOf(dir.file("page3.png"), 204, 68), kRed);
}

// The clip boundary is kept in the image's pixel coordinates: drawing
// (10,2)-(30,16) on a 40 x 20 image at one unit a pixel is pixels
// (9.5,1.5)-(29.5,15.5), since pixel centres lie at integers.
TEST_F(DrawingHost, ClipBoundaryIsSavedInImagePixels) {
  const std::string drawing = dir.file("clip.dwg");
  std::vector<std::string> script = scene();
  script.insert(script.end(), {"IMAGECLIP LAST 10,2 30,16", "SAVE " + drawing});
  run(script);
  std::ifstream in(drawing);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\n i 1\n i 2\n d 9.5\n d 1.5\n d 29.5\n d 15.5\nend\n"), std::string::npos) << text.str();
}

// Drawings of the first format, which knew no layers' states nor clip
// boundaries, still open: a drawing written by an earlier host.
TEST_F(DrawingHost, FirstFormatDrawingsStillOpen) {
  const std::string drawing = dir.file("old.dwg");
  std::ofstream(drawing) << R"(veltrane-drawing 1
header
 h 10
 h 11
 h 12
 h 15
 h 13
 h 14
 b 1
 h 16
 h 0
 d 0
 d 0
 d 12
 d 9
 d 20
 d 10
 d 40
 i 0
end
object 10 AcDbDictionary
 h 0
 i 0
 i 1
 s "ACAD_LAYOUT"
 h 15
end
object 11 AcDbBlockTable
 h 0
 i 0
 i 1
 h 13
end
object 12 AcDbLayerTable
 h 0
 i 0
 i 1
 h 14
end
object 13 AcDbBlockTableRecord
 h 11
 i 0
 s "*Model_Space"
 h 0
 i 0
end
object 14 AcDbLayerTableRecord
 h 12
 i 0
 s "0"
 b 0
end
object 15 AcDbDictionary
 h 10
 i 0
 i 0
end
)";
  const std::string output = run({"OPEN " + drawing, "LINE 4,4 36,4", "ZOOM C 20,10 40",
                                  "SCREENSHOT " + dir.file("old.png"), "GETVAR DBMOD"});
  ASSERT_NE(output.find("Opened old.dwg."), std::string::npos) << output;
  EXPECT_NE(output.find("DBMOD = 1"), std::string::npos) << output;
  Expected expected(200, 100, kBackground);
  kScreen.hline(expected, 4, 36, 4, kWhite);  // layer 0 is white on the model background
  expectPicture(dir.file("old.png"), expected);
}

// A transient is drawn after every database entity of its viewport. One
// that draws a database entity as part of itself draws it as the host does
// (its layer's colour, nothing while the layer is off), inside the clip
// boundary it pushed: here the green line sent beneath the image, clipped to
// drawing x 0..12 (columns 50..79).
TEST_F(DrawingHost, TransientDrawsAnEntityAsTheHostDoesWithinItsClip) {
  std::vector<std::string> script = {"ARX LOAD " + std::string(VELTRANE_TEST_PLUGIN)};
  for (const std::string& line : scene()) script.push_back(line);
  script.insert(script.end(), {"DRAWORDER LAST BACK", "ECHOTRANSIENT", "ZOOM C 20,10 40",
                               "SCREENSHOT " + dir.file("echo.png"), "LAYER OFF green",
                               "SCREENSHOT " + dir.file("off.png")});
  const std::string output = run(script);
  ASSERT_NE(output.find("[plugin] echo added"), std::string::npos) << output;
  Shown hidden;
  hidden.lineUnderImage = true;
  Expected echoed = expectedPicture(kScreen, hidden);
  echoed.rect(kScreen.px(4), kScreen.py(4), kScreen.px(12), kScreen.py(4) + 1, kGreen);
  expectPicture(dir.file("echo.png"), echoed);
  hidden.line = false;
  Expected off = expectedPicture(kScreen, hidden);
  expectPicture(dir.file("off.png"), off);
}

// Each command followed by U gives back the drawing as it was saved, byte
// for byte; DBMOD is 1 after the command, 0 after U (back to the saved
// state) and after SAVE. Thread-safety: a plain value.
struct UndoCase {
  const char* name;                   // the test's name
  std::vector<std::string> commands;  // one command, or a few that make one change
};

class UndoScripts : public DrawingHost, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoScripts, UndoGivesBackTheSavedDrawing) {
  const UndoCase& c = GetParam();
  const std::string before = dir.file("before.dwg"), after = dir.file("after.dwg");
  std::vector<std::string> script = scene();
  script.insert(script.end(), {"LAYOUT Layout1", "MVIEW 20,110 100,170", "MODEL", "ZOOM C 20,10 40",
                               "GETVAR UNDOGROUPS", "ZOOM C 20,10 40", "GETVAR UNDOGROUPS", "SAVE " + before,
                               "GETVAR UNDOGROUPS", "GETVAR DBMOD"});
  for (std::string command : c.commands) {
    if (std::size_t at = command.find("@IMAGE@"); at != std::string::npos) command.replace(at, 7, image);
    script.push_back(command);
  }
  script.insert(script.end(), {"GETVAR DBMOD", "U", "GETVAR DBMOD", "SAVE " + after, "GETVAR DBMOD"});
  const std::string output = run(script);
  auto text = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  ASSERT_FALSE(text(before).empty());
  EXPECT_EQ(text(after), text(before)) << output;
  std::vector<std::string> dbmod, groups;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("DBMOD = ", 0) == 0) dbmod.push_back(line.substr(8));
    if (line.rfind("UNDOGROUPS = ", 0) == 0) groups.push_back(line.substr(13));
  }
  EXPECT_EQ(dbmod, (std::vector<std::string>{"0", "1", "0", "0"})) << output;
  // Zooming and saving record nothing.
  ASSERT_EQ(groups.size(), 3u) << output;
  EXPECT_EQ(groups[1], groups[0]);
  EXPECT_EQ(groups[2], groups[0]);
  EXPECT_NE(output.find("Undone: "), std::string::npos) << output;
}

const UndoCase kUndoCases[] = {
    {"Attach", {"-IMAGEATTACH @IMAGE@ 50,0 1"}},
    {"Erase", {"ERASE LAST"}},
    {"Move", {"MOVE LAST 5,5"}},
    {"Adjustment", {"IMAGEADJUST 70 30 20"}},
    {"Clip", {"IMAGECLIP LAST 10,2 30,16"}},
    {"LayerOfAnEntity", {"CHPROP LAST LAYER red"}},
    {"LayerState", {"LAYER FREEZE red"}},
    {"NewLayer", {"LAYER NEW blue 0,0,255"}},
    {"Line", {"LINE 1,1 2,2"}},
    {"DrawOrder", {"DRAWORDER LAST BACK"}},
    {"ViewportFreeze", {"LAYOUT Layout1", "MSPACE", "VPLAYER FREEZE red", "PSPACE", "MODEL"}},
    {"ImageDisplay", {"IMAGESHOW LAST OFF"}},
};

std::string undoCaseName(const ::testing::TestParamInfo<UndoCase>& info) { return info.param.name; }
void PrintTo(const UndoCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, UndoScripts, ::testing::ValuesIn(kUndoCases), undoCaseName);

}  // namespace
