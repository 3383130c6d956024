// Deep zoom end to end: veltrane-host with the plug-in, an imported image far
// larger than the host's copy of it, zooms, pans and edits, and screenshots
// compared with what sidtool decodes from the same file.
#include "atil/host_image_loader.h"
#include "tiles/cached_tile.h"
#include "tiles/resample_to_bgra.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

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
    run(std::string(SIDTOOL_PATH) + " create --pattern noise --size " + std::to_string(kSide) + "x" +
        std::to_string(kSide) + " --bands 3 " + sid);
  }

  static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

  // Runs the host on an 800 x 450 screen with the plug-in loaded and the
  // image imported at (0,0), one unit a pixel, then `commands`; returns its output.
  std::string host(const std::string& commands) {
    const std::string script = dir.file("run.script"), out = dir.file("out.txt");
    std::ofstream(script) << "NEW\nARX LOAD " << VELTRANE_PLUGIN_PATH << "\nDIALOG " << sid << "\nMRSIDIMPORT\n"
                          << commands;
    const int status = std::system((std::string(VELTRANE_HOST_PATH) + " --virtual-clock --screen 800x450 " + script +
                                    " > " + out + " 2>&1")
                                       .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    return text.str();
  }

  atil_host::HostImage picture(const std::string& name) {
    atil_host::HostImage image;
    EXPECT_EQ(atil_host::loadHostImage({std::filesystem::path(dir.file(name)).wstring()}, image),
              atil_host::LoadStatus::kOk)
        << name;
    return image;
  }

  // What the screen shows of source columns x.. and rows y.. at `scale`
  // screen pixels per source pixel: the decoded pixels resampled as
  // composition does, in R, G, B.
  std::vector<std::uint8_t> expectedScreen(int x, int y, int w, int h, int scale) {
    run(std::string(SIDTOOL_PATH) + " extract " + sid + " " + std::to_string(x) + " " + std::to_string(y) + " " +
        std::to_string(w) + " " + std::to_string(h) + " 1 " + dir.file("ref.png"));
    const atil_host::HostImage ref = picture("ref.png");
    OrvelleCore::CachedTile tile;
    tile.width = ref.width;
    tile.height = ref.height;
    tile.pixels.assign(ref.pixels.get(), ref.pixels.get() + static_cast<size_t>(ref.width) * ref.height * 4);
    const auto bgra = resampleToBgra(tile, w * scale, h * scale);  // bottom row first
    std::vector<std::uint8_t> rgb(static_cast<size_t>(w) * scale * h * scale * 3);
    const int W = w * scale, H = h * scale;
    for (int row = 0; row < H; ++row)
      for (int col = 0; col < W; ++col)
        for (int k = 0; k < 3; ++k)
          rgb[(static_cast<size_t>(row) * W + col) * 3 + k] = bgra[(static_cast<size_t>(H - 1 - row) * W + col) * 4 + 2 - k];
    return rgb;
  }

  // Share of the screen's pixels within 2 of the expected ones in every channel.
  static double matching(const atil_host::HostImage& shot, const std::vector<std::uint8_t>& expected) {
    size_t good = 0;
    const size_t n = static_cast<size_t>(shot.width) * shot.height;
    for (size_t i = 0; i < n; ++i) {
      bool same = true;
      for (int k = 0; k < 3; ++k) same = same && std::abs(shot.pixels[i * 4 + k] - expected[i * 3 + k]) <= 2;
      good += same;
    }
    return static_cast<double>(good) / static_cast<double>(n);
  }

  testsupport::TempDir dir;
  std::string sid;
};

// The edits a user makes while deep zoom shows an image: move, save, erase,
// another drawing, unload. The image is small enough for the host to keep
// whole, so what is checked is where pictures are and that none is left over.
class DeepZoomEdits : public DeepZoom {
 protected:
  void SetUp() override {
    sid = dir.file("edit.sid");
    run(std::string(SIDTOOL_PATH) + " create --pattern noise --size 2000x1200 --bands 3 " + sid);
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
  const auto atOrigin = expectedScreen(800, top, 400, 225, 2);
  EXPECT_GT(matching(picture("sharp.png"), atOrigin), 0.999);
  // Moved 100 units right: the window shows source columns 700 on.
  EXPECT_GT(matching(picture("moved.png"), expectedScreen(700, top, 400, 225, 2)), 0.999);
  // Erased: nothing of it is drawn, neither the host's image nor detail.
  const atil_host::HostImage blank = picture("erased.png");
  EXPECT_GT(matching(picture("second.png"), atOrigin), 0.999);
  EXPECT_LT(covered(picture("first_again.png"), blank), 0.001) << "the other drawing's detail shows";
  EXPECT_GT(matching(picture("second_again.png"), atOrigin), 0.999);
  // Saved while deep zoom hid it, the drawing still stores the image shown.
  EXPECT_GT(covered(picture("reopened.png"), blank), 0.99);
  // After unload the host draws its own image again.
  EXPECT_GT(covered(picture("unloaded.png"), blank), 0.99);
}

}  // namespace
