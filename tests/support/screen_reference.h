// What the screen or a page should show of a .sid file, and how near a
// screenshot comes to it: sidtool's decoding of an area resampled as deep
// zoom's composition resamples it, and pixel comparisons of written PNGs.
// Needs SIDTOOL_PATH (see host_run.h) and veltrane_core (the resampling).
#pragma once

#include "atil/host_image_loader.h"
#include "host_run.h"
#include "temp_dir.h"
#include "tiles/cached_tile.h"
#include "tiles/resample_to_bgra.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

#ifdef SIDTOOL_PATH
// The file's own pixels of source columns x.. and rows y.. (top down), w x h
// of them, at `scale` output pixels a source pixel, as composition resamples
// them: w*scale x h*scale pixels of R, G, B, top row first. sidtool writes
// its PNG into `folder`.
inline std::vector<std::uint8_t> sidReference(const TempDir& folder, const std::string& sid, int x, int y, int w,
                                              int h, int scale) {
  const std::string png = folder.file("sid_reference.png");
  runSidtool("extract " + sid + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
             std::to_string(h) + " 1 " + png);
  const atil_host::HostImage ref = loadPng(png);
  OrvelleCore::CachedTile tile;
  tile.width = ref.width;
  tile.height = ref.height;
  if (ref.pixels) tile.pixels.assign(ref.pixels.get(), ref.pixels.get() + static_cast<size_t>(ref.width) * ref.height * 4);
  const int W = w * scale, H = h * scale;
  const auto bgra = resampleToBgra(tile, W, H);  // bottom row first
  std::vector<std::uint8_t> rgb(static_cast<size_t>(W) * H * 3);
  if (bgra.size() < static_cast<size_t>(W) * H * 4) return rgb;
  for (int row = 0; row < H; ++row)
    for (int col = 0; col < W; ++col)
      for (int k = 0; k < 3; ++k)
        rgb[(static_cast<size_t>(row) * W + col) * 3 + k] = bgra[(static_cast<size_t>(H - 1 - row) * W + col) * 4 + 2 - k];
  return rgb;
}
#endif

// Pixel i of a screenshot within 2 of pixel i of `expected` (R, G, B) in
// every channel: what resampling's rounding leaves between two pictures of
// the same pixels.
inline bool nearPixel(const atil_host::HostImage& shot, const std::vector<std::uint8_t>& expected, size_t i) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(shot.pixels[i * 4 + k] - expected[i * 3 + k]) > 2) return false;
  return true;
}

// Share of a screenshot's pixels near the expected ones (see nearPixel);
// 0 when the sizes differ.
inline double matching(const atil_host::HostImage& shot, const std::vector<std::uint8_t>& expected) {
  const size_t n = static_cast<size_t>(shot.width) * shot.height;
  if (n == 0 || expected.size() != n * 3) return 0;
  size_t good = 0;
  for (size_t i = 0; i < n; ++i) good += nearPixel(shot, expected, i);
  return static_cast<double>(good) / static_cast<double>(n);
}

// Pixels where two pictures of the same size differ; all of them when the sizes differ.
inline size_t differing(const atil_host::HostImage& a, const atil_host::HostImage& b) {
  if (a.width != b.width || a.height != b.height) return static_cast<size_t>(-1);
  size_t count = 0;
  for (size_t i = 0; i < static_cast<size_t>(a.width) * a.height; ++i)
    count += std::memcmp(&a.pixels[i * 4], &b.pixels[i * 4], 3) != 0;
  return count;
}

}  // namespace testsupport
