// End to end through veltrane-host: a .sid file and a .sidv view attached with
// the host's own command, read through the plug-in's codec into the host's
// copy, and shown by SCREENSHOT where the image lies.
#include "atil/host_image_loader.h"
#include "host_run.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

namespace {

using Rgb = std::array<int, 3>;

// 200 x 100: red, green on top; blue, white below.
std::vector<std::uint8_t> quadrants() {
  std::vector<std::uint8_t> pixels(200 * 100 * 3);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const Rgb c = y < 50 ? (x < 100 ? Rgb{255, 0, 0} : Rgb{0, 255, 0}) : (x < 100 ? Rgb{0, 0, 255} : Rgb{255, 255, 255});
      for (int k = 0; k < 3; ++k) pixels[(y * 200 + x) * 3 + k] = static_cast<std::uint8_t>(c[k]);
    }
  return pixels;
}

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto pixels = quadrants();
    sid = testsupport::writeSid(dir, "quad.sid", testsupport::spec8(200, 100, 3), pixels.data());
  }
  // Runs the host on a 400 x 200 screen: the plug-in, one attach, ZOOM E, SCREENSHOT.
  atil_host::HostImage shoot(const std::string& attach) {
    testsupport::runHost(dir, "--virtual-clock --screen 400x200",
                         std::string("NEW\nARX LOAD ") + VELTRANE_PLUGIN_PATH + "\n-IMAGEATTACH " + attach +
                             " 0,0 1\nZOOM E\nSCREENSHOT " + dir.file("shot.png") + "\n");
    return testsupport::loadPng(dir.file("shot.png"));
  }
  static Rgb at(const atil_host::HostImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.get() + (static_cast<size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2]};
  }

  testsupport::TempDir dir;
  std::wstring sid;
};

TEST_F(Screenshot, ShowsTheAttachedImageWhereItLies) {
  const auto image = shoot(dir.file("quad.sid"));
  ASSERT_EQ(image.width, 400);
  ASSERT_EQ(image.height, 200);
  EXPECT_EQ(at(image, 100, 50), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(image, 300, 50), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(image, 100, 150), (Rgb{0, 0, 255}));
  EXPECT_EQ(at(image, 300, 150), (Rgb{255, 255, 255}));
}

TEST_F(Screenshot, ShowsOnlyTheViewsRectangle) {
  // The right half of the image: green above white, drawn 200 x 200 in the middle of the screen.
  std::ofstream(dir.file("right.sidv")) << "MRSIDVIEW 1\n" << dir.file("quad.sid") << "\n100 0 100 100 1\n";
  const auto image = shoot(dir.file("right.sidv"));
  ASSERT_EQ(image.width, 400);
  EXPECT_EQ(at(image, 200, 50), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(image, 200, 150), (Rgb{255, 255, 255}));
  EXPECT_NE(at(image, 50, 100), (Rgb{255, 0, 0}));  // the left half is not part of the view
}

}  // namespace
