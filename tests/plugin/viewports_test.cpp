// Two floating viewports of one layout at different scales, end to end in
// veltrane-host, on an image larger than the host keeps whole (its copy is
// at 1/2): one viewport far in, where deep zoom draws, the other at about
// 1.8 screen pixels per pixel. Each viewport's part of the screen is held
// against a full-resolution reference, the host's own drawing of the same
// views of crops of the file that it keeps whole; neither may be coarser
// than the host's drawing with the plug-in unloaded.
#include "atil/host_image_loader.h"
#include "host_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

// 302 million pixels: past the host's budget, so its copy is 12288 x 6144.
constexpr int kW = 24576, kH = 12288;
// The viewports' views, in drawing units (one a source pixel, image on (0,0)).
constexpr int kCentreX = 5000, kCentreY = 6000;
constexpr int kFarHeight = 95;    // the left viewport: about 4 screen pixels a pixel
constexpr int kWideHeight = 211;  // the right one: about 1.8

struct Side {
  const char* name;
  int x0, x1;  // screen columns of the viewport's half of the screen
};
constexpr Side kFar{"far in", 0, 400}, kWide{"at 1.8", 400, 800};

class TwoViewports : public ::testing::Test {
 protected:
  void SetUp() override {
    sid = dir.file("big.sid");
    testsupport::runSidtool("create --pattern noise --size " + std::to_string(kW) + "x" + std::to_string(kH) +
                            " --bands 3 " + sid);
  }

  // The layout: the left viewport active inside and zoomed far in, the right
  // one at about 1.8 screen pixels per pixel, each centred near (kCentreX, kCentreY).
  static std::string layout() {
    const auto centre = [](int dx) { return std::to_string(kCentreX + dx) + "," + std::to_string(kCentreY); };
    return "LAYOUT Sheet\nMVIEW 10,10 135,200\nMVIEW 162,10 287,200\nMSPACE\nZOOM C " + centre(0) + " " +
           std::to_string(kFarHeight) + "\nSETVAR CVPORT 3\nZOOM C " + centre(50) + " " +
           std::to_string(kWideHeight) + "\nSETVAR CVPORT 2\n";
  }
  // Screenshots PREFIX_model.png (inside the left viewport) and
  // PREFIX_paper.png (paper space active), each view at rest.
  std::string shots(const std::string& prefix) const {
    return "MSPACE\nWAIT IDLE\nSCREENSHOT " + dir.file(prefix + "_model.png") + "\nPSPACE\nWAIT IDLE\nSCREENSHOT " +
           dir.file(prefix + "_paper.png") + "\n";
  }

  // Peak signal to noise of columns x0..x1 of two screenshots, in dB
  // (infinite when equal). Paper and frames are the same in every shot and
  // add no error; they only dilute both sides alike.
  double psnr(const std::string& a, const std::string& b, const Side& side) {
    const atil_host::HostImage x = testsupport::loadPng(dir.file(a)), y = testsupport::loadPng(dir.file(b));
    EXPECT_EQ(x.width, y.width);
    EXPECT_EQ(x.height, y.height);
    if (x.width != y.width || x.height != y.height) return 0;
    double squares = 0;
    std::size_t n = 0;
    for (int row = 0; row < x.height; ++row)
      for (int col = side.x0; col < side.x1; ++col)
        for (int k = 0; k < 3; ++k) {
          const std::size_t i = (static_cast<std::size_t>(row) * x.width + col) * 4 + k;
          const double d = static_cast<double>(x.pixels[i]) - y.pixels[i];
          squares += d * d;
          ++n;
        }
    if (squares == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / squares);
  }

  testsupport::TempDir dir;
  std::string sid;
};

TEST_F(TwoViewports, NeitherIsCoarserThanTheHostAloneAndTheOneFarInIsSharper) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the host's 302-megabyte copy of the image is for the plain build";
#endif
  const std::string out = testsupport::runHost(
      dir, "--virtual-clock --screen 800x450",
      "NEW\nARX LOAD " + std::string(VELTRANE_PLUGIN_PATH) + "\nDIALOG " + sid + "\nMRSIDIMPORT\n" + layout() +
          shots("deep") + "ARX UNLOAD\n" + shots("host"),
      "views");
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;

  // The reference: the file's own pixels around both views, as crops the
  // host keeps whole, placed where they lie in the image, in the same layout.
  std::string crops;
  for (const auto& [cx, half, name] : {std::tuple{kCentreX, 150, "near"}, std::tuple{kCentreX + 50, 300, "wide"}}) {
    const int x = cx - half, row = kH - kCentreY - half;  // the crop's top row
    const std::string view = dir.file(std::string(name) + ".sidv");
    testsupport::runSidtool("view " + sid + " " + std::to_string(x) + " " + std::to_string(row) + " " +
                            std::to_string(2 * half) + " " + std::to_string(2 * half) + " 1 " + view);
    crops += "-IMAGEATTACH " + view + " " + std::to_string(x) + "," + std::to_string(kCentreY - half) + " 1\n";
  }
  testsupport::runHost(dir, "--virtual-clock --screen 800x450",
                       "NEW\nARX LOAD " + std::string(VELTRANE_PLUGIN_PATH) + "\n" + crops + "ARX UNLOAD\n" +
                           layout() + shots("reference"),
                       "reference");

  for (const char* space : {"model", "paper"}) {
    const std::string deep = std::string("deep_") + space + ".png", host = std::string("host_") + space + ".png",
                      reference = std::string("reference_") + space + ".png";
    for (const Side& side : {kFar, kWide}) {
      EXPECT_GE(psnr(deep, reference, side), psnr(host, reference, side)) << space << ", " << side.name;
    }
    // Deep zoom drew the file's own pixels far in: well above the half-resolution copy.
    EXPECT_GT(psnr(deep, reference, kFar), psnr(host, reference, kFar) + 6) << space;
  }
}

// Both viewports at about 3.7 screen pixels a source pixel, finer than the
// host's copy at 1/2, on two parts of the image: each shows the file's own
// pixels (held against the host's drawing of full-resolution crops), at rest
// and two seconds later, and no picture covers a viewport's border: every
// border pixel the host draws alone is there with deep zoom too.
class ViewportsAlike : public TwoViewports {
 protected:
  static constexpr int kHeight = 100;                       // model units each viewport shows: about 3.7 screen pixels a pixel
  static constexpr int kLeftX = 5000, kLeftY = 6000;        // the left viewport's centre
  static constexpr int kRightX = 15000, kRightY = 4000;     // the right one's
  static std::string alikeLayout() {
    const auto zoom = [](int x, int y) {
      return "ZOOM C " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(kHeight) + "\n";
    };
    return "LAYOUT Sheet\nMVIEW 10,10 135,200\nMVIEW 162,10 287,200\nMSPACE\n" + zoom(kLeftX, kLeftY) +
           "SETVAR CVPORT 3\n" + zoom(kRightX, kRightY) + "PSPACE\n";
  }
  // The border pixels of a screenshot: black, with black on both sides
  // along a row or a column (the image's own pixels are never so).
  static std::vector<std::size_t> borderPixels(const atil_host::HostImage& shot) {
    const auto black = [&](int col, int row) {
      if (col < 0 || row < 0 || col >= shot.width || row >= shot.height) return false;
      const std::size_t i = (static_cast<std::size_t>(row) * shot.width + col) * 4;
      return shot.pixels[i] == 0 && shot.pixels[i + 1] == 0 && shot.pixels[i + 2] == 0;
    };
    std::vector<std::size_t> found;
    for (int row = 0; row < shot.height; ++row)
      for (int col = 0; col < shot.width; ++col)
        if (black(col, row) && ((black(col - 1, row) && black(col + 1, row)) || (black(col, row - 1) && black(col, row + 1))))
          found.push_back(static_cast<std::size_t>(row) * shot.width + col);
    return found;
  }
};

TEST_F(ViewportsAlike, EveryViewportShowsTheFilesPixelsInsideItsBorder) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the host's 302-megabyte copy of the image is for the plain build";
#endif
  const std::string later = "WAIT 2000\nSCREENSHOT " + dir.file("later_paper.png") + "\n";
  const std::string out = testsupport::runHost(
      dir, "--virtual-clock --screen 800x450",
      "NEW\nARX LOAD " + std::string(VELTRANE_PLUGIN_PATH) + "\nDIALOG " + sid + "\nMRSIDIMPORT\n" + alikeLayout() +
          shots("deep") + later + "ARX UNLOAD\n" + shots("host"),
      "views");
  EXPECT_EQ(out.find("still armed"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;

  std::string crops;
  for (const auto& [cx, cy, name] : {std::tuple{kLeftX, kLeftY, "left"}, std::tuple{kRightX, kRightY, "right"}}) {
    const int half = 150, x = cx - half, row = kH - cy - half;
    const std::string view = dir.file(std::string(name) + ".sidv");
    testsupport::runSidtool("view " + sid + " " + std::to_string(x) + " " + std::to_string(row) + " " +
                            std::to_string(2 * half) + " " + std::to_string(2 * half) + " 1 " + view);
    crops += "-IMAGEATTACH " + view + " " + std::to_string(x) + "," + std::to_string(cy - half) + " 1\n";
  }
  testsupport::runHost(dir, "--virtual-clock --screen 800x450",
                       "NEW\nARX LOAD " + std::string(VELTRANE_PLUGIN_PATH) + "\n" + crops + "ARX UNLOAD\n" +
                           alikeLayout() + shots("reference"),
                       "reference");

  for (const char* shot : {"deep_model.png", "deep_paper.png", "later_paper.png"}) {
    const std::string host = std::string(shot) == "deep_model.png" ? "host_model.png" : "host_paper.png";
    const std::string reference = std::string(shot) == "deep_model.png" ? "reference_model.png" : "reference_paper.png";
    for (const Side& side : {Side{"left", 0, 400}, Side{"right", 400, 800}})
      EXPECT_GT(psnr(shot, reference, side), psnr(host, reference, side) + 6) << shot << ", " << side.name;

    const atil_host::HostImage deep = testsupport::loadPng(dir.file(shot)),
                               alone = testsupport::loadPng(dir.file(host));
    const std::vector<std::size_t> border = borderPixels(alone);
    ASSERT_GT(border.size(), 1000u) << host;
    std::size_t covered = 0;
    for (const std::size_t p : border)
      for (int k = 0; k < 3; ++k)
        if (deep.pixels[p * 4 + k] != 0) {
          ++covered;
          break;
        }
    EXPECT_EQ(covered, 0u) << shot << ": border pixels drawn over";
  }
}

}  // namespace
