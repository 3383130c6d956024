// The fixture of the plot pages tests: veltrane-host run on a script with
// the plug-in loaded, sidtool for reference pixels, and what a run leaves
// behind. Thread-safety: one test thread.
#pragma once

#include "atil/host_image_loader.h"
#include "host_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class PlotPages : public ::testing::Test {
 protected:
  // Runs the host on `lines` with the plug-in loaded first and the
  // temporary folder inside the test's folder; the host's output.
  std::string host(const std::vector<std::string>& lines, const std::string& name = "run") {
    std::string script = std::string("ARX LOAD ") + VELTRANE_PLUGIN_PATH + "\n";
    for (const std::string& line : lines) script += line + "\n";
    return testsupport::runHost(dir, "--virtual-clock", script, name);
  }
  static void sidtool(const std::string& arguments) { testsupport::runSidtool(arguments); }
  static atil_host::HostImage png(const std::string& path) { return testsupport::loadPng(path); }
  // Mean absolute difference of the first channel of two images of one size.
  static double meanDifference(const atil_host::HostImage& a, const atil_host::HostImage& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.width != b.width || a.height != b.height || a.width == 0) return 255;
    double sum = 0;
    const std::size_t pixels = static_cast<std::size_t>(a.width) * a.height;
    for (std::size_t i = 0; i < pixels; ++i)
      sum += std::abs(int(a.pixels[i * a.bytesPerPixel()]) - int(b.pixels[i * b.bytesPerPixel()]));
    return sum / pixels;
  }
  // Temporary plot bitmaps left in the plug-in's temporary folder.
  std::vector<std::string> leftoverBitmaps() const {
    std::vector<std::string> found;
    std::error_code error;
    const auto folder = dir.path() / ("veltrane-" + std::to_string(geteuid()));
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.path().filename().string().rfind("MrSIDPlot_", 0) == 0) found.push_back(entry.path().string());
    return found;
  }
  // Columns x.. and rows y.. of an image, as an image of their own.
  static atil_host::HostImage crop(const atil_host::HostImage& image, int x, int y, int width, int height) {
    atil_host::HostImage part;
    EXPECT_TRUE(x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= image.width && y + height <= image.height);
    if (!(x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= image.width && y + height <= image.height))
      return part;
    part.width = width;
    part.height = height;
    part.model = image.model;
    part.pixels = std::make_unique<std::uint8_t[]>(part.byteCount());
    for (int row = 0; row < height; ++row)
      std::copy_n(&image.pixels[(y + row) * image.rowBytes() + x * image.bytesPerPixel()], part.rowBytes(),
                  &part.pixels[row * part.rowBytes()]);
    return part;
  }
  static std::string fileText(const std::string& path) { return testsupport::fileText(path); }
  // What every run leaves: no bitmap, no temporary definition, frames as set.
  void expectCleanDrawing(const std::string& savedDrawing) {
    EXPECT_TRUE(leftoverBitmaps().empty());
    const std::string drawing = fileText(savedDrawing);
    EXPECT_FALSE(drawing.empty()) << savedDrawing;
    EXPECT_EQ(drawing.find("MrSID_PlotView_"), std::string::npos);
  }

  testsupport::TempDir dir;
};
