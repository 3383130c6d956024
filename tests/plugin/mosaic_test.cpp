// Deep zoom over a mosaic of 64 images side by side (and of 256 outside the
// sanitizer builds, whose memory and time it would outgrow), end to end in
// veltrane-host: zoomed to extents, onto a few images and panned across,
// every step comes to rest, and where the host's copies are as fine as the
// screen the screen is the host's own drawing of the same view.
#include "atil/host_image_loader.h"
#include "host_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSide = 512;   // pixels (and drawing units) a side of each image
constexpr int kViews = 5;    // screenshots of views() each

// The parameter: images a side.
class Mosaic : public ::testing::TestWithParam<int> {
 protected:
  const int grid = GetParam();

  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (grid > 8) GTEST_SKIP() << "256 images are for the plain build";
#endif
    const char* patterns[] = {"noise", "rings", "gradient"};
    for (int i = 0; i < grid * grid; ++i)
      testsupport::runSidtool("create --pattern " + std::string(patterns[i % 3]) + " --size " +
                              std::to_string(kSide) + "x" + std::to_string(kSide) + " --bands 3 " + sidPath(i));
  }
  std::string sidPath(int i) const { return dir.file("tile" + std::to_string(i) + ".sid"); }

  // Every image imported and moved to its place in the grid.
  std::string imports() const {
    std::string script;
    for (int i = 0; i < grid * grid; ++i)
      script += "DIALOG " + sidPath(i) + "\nMRSIDIMPORT\nMOVE LAST " + std::to_string(i % grid * kSide) + "," +
                std::to_string(i / grid * kSide) + "\n";
    return script;
  }
  // The views of the test, each brought to rest and shot as PREFIX_N.png.
  std::string views(const std::string& prefix) const {
    const std::string centre = std::to_string(grid * kSide / 2);
    auto shot = [&](int n) { return "WAIT IDLE\nSCREENSHOT " + dir.file(prefix + std::to_string(n) + ".png") + "\n"; };
    return "ZOOM E\n" + shot(0) + "ZOOM C 1024,1024 1024\n" + shot(1) + "ZOOM C 1300,1300 40\n" + shot(2) +
           "ZOOM C 1024,1024 700\nRTPAN -1500,-600 12\n" + shot(3) + "ZOOM C " + centre + "," + centre +
           " 700\nRTPAN 1500,600 12\n" + shot(4);
  }

  // Largest difference of one channel between two screenshots of one size.
  int worstDifference(const std::string& a, const std::string& b) {
    const atil_host::HostImage x = testsupport::loadPng(dir.file(a)), y = testsupport::loadPng(dir.file(b));
    EXPECT_EQ(x.width, y.width);
    EXPECT_EQ(x.height, y.height);
    if (x.width != y.width || x.height != y.height) return 255;
    int worst = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(x.width) * x.height * 4; ++i)
      if (i % 4 != 3) worst = std::max(worst, std::abs(x.pixels[i] - y.pixels[i]));
    return worst;
  }

  testsupport::TempDir dir;
};

TEST_P(Mosaic, EveryStepComesToRestAndTheScreenIsTheHostsOwnWhereItsCopiesServe) {
  const std::string out = testsupport::runHost(
      dir, "--virtual-clock --screen 800x450",
      std::string("NEW\nARX LOAD ") + VELTRANE_PLUGIN_PATH + "\n" + imports() + views("deep") + "ARX UNLOAD\n" +
          views("host"));
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  for (int n = 0; n < kViews; ++n)
    EXPECT_LE(worstDifference("deep" + std::to_string(n) + ".png", "host" + std::to_string(n) + ".png"), 1)
        << "view " << n;
}

INSTANTIATE_TEST_SUITE_P(Grids, Mosaic, ::testing::Values(8, 16), [](const ::testing::TestParamInfo<int>& info) {
  return std::to_string(info.param * info.param) + "Images";
});

}  // namespace
