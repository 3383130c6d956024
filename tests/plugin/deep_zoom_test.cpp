// Deep zoom end to end: veltrane-host with the plug-in, an imported image far
// larger than the host's copy of it, zooms, pans and edits, and screenshots
// compared with what sidtool decodes from the same file.
#include "atil/host_image_loader.h"
#include "host_run.h"
#include "screen_reference.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using testsupport::matching;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers run the same paths on an image of a size they can carry.
constexpr int kSide = 40000;
#else
constexpr int kSide = 400000;  // the host keeps a 12500-pixel copy: 1/32
#endif

class DeepZoom : public ::testing::Test {
 protected:
  void SetUp() override {
    sid = dir.file("noise.sid");
    testsupport::runSidtool("create --pattern noise --size " + std::to_string(kSide) + "x" +
        std::to_string(kSide) + " --bands 3 " + sid);
  }

  // Runs the host on an 800 x 450 screen with the plug-in loaded and the
  // image imported at (0,0), one unit a pixel, then `commands`; returns its output.
  std::string host(const std::string& commands) {
    return testsupport::runHost(dir, "--virtual-clock --screen 800x450",
                                std::string("NEW\nARX LOAD ") + VELTRANE_PLUGIN_PATH + "\nDIALOG " + sid +
                                    "\nMRSIDIMPORT\n" + commands);
  }

  atil_host::HostImage picture(const std::string& name) { return testsupport::loadPng(dir.file(name)); }

  // What the screen shows of source columns x.. and rows y.. at `scale`
  // screen pixels per source pixel, in R, G, B.
  std::vector<std::uint8_t> expectedScreen(int x, int y, int w, int h, int scale) {
    return testsupport::sidReference(dir, sid, x, y, w, h, scale);
  }

  testsupport::TempDir dir;
  std::string sid;
};

TEST_F(DeepZoom, AZoomedWindowShowsTheFilesOwnPixelsWhereTheHostCopyIsBlurred) {
  // Drawing y 200000..200225 is rows kSide-200225 .. kSide-200000.
  const int x = kSide / 2, top = kSide / 2 - 225;
  const std::string window = "ZOOM W " + std::to_string(x) + "," + std::to_string(kSide / 2) + " " +
                             std::to_string(x + 400) + "," + std::to_string(kSide / 2 + 225) + "\n";
  // The decoder's reads are held while the first screenshot is taken: it
  // shows the host's copy however soon a decode would have ended.
  const std::string out = host("DECODERHOLD ON\n" + window + "SCREENSHOT " + dir.file("before.png") +
                               "\nDECODERHOLD OFF\nWAIT IDLE\nSCREENSHOT " + dir.file("after.png") +
                               "\nARX UNLOAD\n");
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_EQ(out.find("DECODERHOLD:"), std::string::npos) << out;
  const auto expected = expectedScreen(x, top, 400, 225, 2);
  const atil_host::HostImage after = picture("after.png");
  ASSERT_EQ(after.width, 800);
  EXPECT_GT(matching(after, expected), 0.999);
  // The host's own copy alone is far from it.
  EXPECT_LT(matching(picture("before.png"), expected), 0.2);
}

TEST_F(DeepZoom, PanningAndZoomingEndSharpAndTheTimerComesToRest) {
  const int x = kSide / 2, top = kSide / 2 - 225;
  const std::string out = host("ZOOM E\nWAIT IDLE\nZOOM W " + std::to_string(x - 1000) + "," +
                               std::to_string(kSide / 2) + " " + std::to_string(x - 600) + "," +
                               std::to_string(kSide / 2 + 225) + "\nRTPAN -1000,0 10 10\nRTZOOM 1 3 200\nWAIT IDLE\n"
                               "SCREENSHOT " + dir.file("after.png") + "\nARX UNLOAD\n");
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  // RTPAN moves the drawing left by 1000 units of ... the view now shows x.. again.
  const auto expected = expectedScreen(x, top, 400, 225, 2);
  EXPECT_GT(matching(picture("after.png"), expected), 0.999);
}

TEST_F(DeepZoom, ZoomingFarIntoOnePixelStaysWithinTheHostCopyAndAFewScreens) {
  const std::string out = host("ZOOM E\nWAIT IDLE\nZOOM C " + std::to_string(kSide / 2) + ".5," +
                               std::to_string(kSide / 2) + ".5 0.01\nWAIT IDLE\nSCREENSHOT " + dir.file("pixel.png") +
                               "\nARX UNLOAD\n");
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  const atil_host::HostImage shot = picture("pixel.png");
  // One source pixel fills the screen: every screen pixel has its colour.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(shot.pixels[k], shot.pixels[(400 * 800 + 300) * 4 + k]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  // The host's loader holds the frame's rows and its RGBA copy at once while
  // it reads the 12500-pixel frame; deep zoom adds a few screens to that.
  const double hostCopy = 12500.0 * 12500.0 * 4;
  const double fewScreens = 8 * 1664.0 * 964.0 * 4;  // composed pictures and decoded tiles
  EXPECT_LT(usage.ru_maxrss * 1024.0, 2 * hostCopy + fewScreens + 64e6) << usage.ru_maxrss << " kB";
#endif
}

// The edits a user makes while deep zoom shows an image: move, save, erase,
// another drawing, unload. The image is small enough for the host to keep
// whole, so what is checked is where pictures are and that none is left over.
class DeepZoomEdits : public DeepZoom {
 protected:
  void SetUp() override {
    sid = dir.file("edit.sid");
    testsupport::runSidtool("create --pattern noise --size 2000x1200 --bands 3 " + sid);
  }
  // Share of the screen that differs from `blank` (the background alone).
  static double covered(const atil_host::HostImage& shot, const atil_host::HostImage& blank) {
    size_t differing = 0;
    const size_t n = static_cast<size_t>(shot.width) * shot.height;
    for (size_t i = 0; i < n; ++i)
      differing += std::memcmp(&shot.pixels[i * 4], &blank.pixels[i * 4], 3) != 0;
    return static_cast<double>(differing) / static_cast<double>(n);
  }
};

TEST_F(DeepZoomEdits, DetailFollowsMovesErasesDrawingsSavesAndUnload) {
  const std::string window = "ZOOM W 800,500 1200,725\n";
  auto shot = [this](const char* name) { return "SCREENSHOT " + dir.file(name) + "\n"; };
  const std::string out = host(window + "WAIT IDLE\n" + shot("sharp.png") +
                               "MOVE LAST 100,0\nWAIT IDLE\n" + shot("moved.png") +
                               "SAVE " + dir.file("one.dwg") + "\nWAIT IDLE\n" +
                               "ERASE LAST\nWAIT IDLE\n" + shot("erased.png") +
                               "NEW\nDIALOG " + sid + "\nMRSIDIMPORT\n" + window + "WAIT IDLE\n" + shot("second.png") +
                               "DOCUMENT 1\nWAIT IDLE\n" + shot("first_again.png") +
                               "DOCUMENT 2\nWAIT IDLE\n" + shot("second_again.png") +
                               // Reopened, before any tile arrives: the host's own image.
                               "OPEN " + dir.file("one.dwg") + "\n" + window + shot("reopened.png") +
                               "WAIT IDLE\nDOCUMENT 2\nWAIT IDLE\nARX UNLOAD\n" + shot("unloaded.png"));
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  const int top = 1200 - 725;
  // The host keeps this image whole, so at 2 screen pixels a pixel it draws
  // the view itself (deep zoom decodes nothing it would show no sharper); its
  // own bilinear sampling differs from composition's by more than 2 on a few
  // ties of the noise, hence 0.99 here.
  const auto atOrigin = expectedScreen(800, top, 400, 225, 2);
  EXPECT_GT(matching(picture("sharp.png"), atOrigin), 0.99);
  // Moved 100 units right: the window shows source columns 700 on.
  EXPECT_GT(matching(picture("moved.png"), expectedScreen(700, top, 400, 225, 2)), 0.99);
  // Erased: nothing of it is drawn, neither the host's image nor detail.
  const atil_host::HostImage blank = picture("erased.png");
  EXPECT_GT(matching(picture("second.png"), atOrigin), 0.99);
  EXPECT_LT(covered(picture("first_again.png"), blank), 0.001) << "the other drawing's detail shows";
  EXPECT_GT(matching(picture("second_again.png"), atOrigin), 0.99);
  // Saved while deep zoom hid it, the drawing still stores the image shown.
  EXPECT_GT(covered(picture("reopened.png"), blank), 0.99);
  // After unload the host draws its own image again.
  EXPECT_GT(covered(picture("unloaded.png"), blank), 0.99);
}

// The same edits on an image the host keeps at half its resolution, so that
// deep zoom really draws: after each edit the screen is the file's own pixels
// where the image now lies, or nothing where it is gone.
class DeepZoomEditsOverReducedCopy : public DeepZoom {
 protected:
  static constexpr int kW = 24576, kH = 12288;  // past the host's budget: its copy is 12288 x 6144
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the host's 302-megabyte copies of the image are for the plain build";
#endif
    sid = dir.file("edit.sid");
    testsupport::runSidtool("create --pattern noise --size " + std::to_string(kW) + "x" + std::to_string(kH) +
                            " --bands 3 " + sid);
  }
  // Share of the screen's pixels in the model background's colour.
  static double background(const atil_host::HostImage& shot) {
    size_t plain = 0;
    const size_t n = static_cast<size_t>(shot.width) * shot.height;
    for (size_t i = 0; i < n; ++i)
      plain += shot.pixels[i * 4] == 33 && shot.pixels[i * 4 + 1] == 40 && shot.pixels[i * 4 + 2] == 48;
    return static_cast<double>(plain) / static_cast<double>(n);
  }
};

TEST_F(DeepZoomEditsOverReducedCopy, DetailFollowsMovesSavesReopensErasesAndUnload) {
  // Drawing 8000..8400 x 6000..6225, 2 screen pixels a pixel.
  const int x = 8000, y = 6000, top = kH - y - 225;
  const std::string window = "ZOOM W " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + 400) +
                             "," + std::to_string(y + 225) + "\n";
  auto shot = [this](const char* name) { return "SCREENSHOT " + dir.file(name) + "\n"; };
  // The first screenshot is taken with the decoder's reads held, as above.
  const std::string out = host("DECODERHOLD ON\n" + window + shot("host_copy.png") + "DECODERHOLD OFF\nWAIT IDLE\n" +
                               shot("sharp.png") +
                               "MOVE LAST 100,0\nWAIT IDLE\n" + shot("moved.png") +
                               "SAVE " + dir.file("one.dwg") + "\nWAIT IDLE\n" + shot("saved.png") +
                               "ERASE LAST\nWAIT IDLE\n" + shot("erased.png") +
                               "OPEN " + dir.file("one.dwg") + "\n" + window + "WAIT IDLE\n" + shot("reopened.png") +
                               "MOVE LAST -100,0\nWAIT IDLE\n" + shot("moved_back.png") +
                               "ARX UNLOAD\n" + shot("unloaded.png"));
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  EXPECT_EQ(out.find("DECODERHOLD:"), std::string::npos) << out;
  const auto atOrigin = expectedScreen(x, top, 400, 225, 2);
  const auto movedRight = expectedScreen(x - 100, top, 400, 225, 2);
  // The host's copy alone is far from the file's pixels; the detail is them.
  EXPECT_LT(matching(picture("host_copy.png"), atOrigin), 0.2);
  EXPECT_GT(matching(picture("sharp.png"), atOrigin), 0.999);
  EXPECT_GT(matching(picture("moved.png"), movedRight), 0.999) << "the detail follows the move";
  EXPECT_GT(matching(picture("saved.png"), movedRight), 0.999) << "a save leaves the detail shown";
  EXPECT_EQ(background(picture("erased.png")), 1.0) << "erased: neither the host's image nor detail";
  EXPECT_GT(matching(picture("reopened.png"), movedRight), 0.999) << "the saved place, in detail";
  EXPECT_GT(matching(picture("moved_back.png"), atOrigin), 0.999);
  // Unloaded: the host draws its own copy again, and no detail is left.
  const atil_host::HostImage unloaded = picture("unloaded.png");
  EXPECT_LT(matching(unloaded, atOrigin), 0.2);
  EXPECT_LT(background(unloaded), 0.001);
}

}  // namespace
