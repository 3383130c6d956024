/*
 * Cuts a source rectangle into overlapping tiles, picks the power-of-two scale for decoding a tile
 * and formats bitmap names. planPlotTiles takes its stride from plotTileStep and stores the capped
 * magnification in each tile, where plotDecodeMagnification reads it back. The functions share no
 * state; tile coordinates stay in 64 bits until clipped to the image.
 */
#include "plot/plot_tiling.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

constexpr double kTileOutputPixels = 4096;    // a tile's side in output pixels, overlap aside
constexpr double kOverlapOutputPixels = 4;    // what a tile reaches into the next, in output pixels
constexpr double kDeepestDecodeExponent = 60;  // 2^-60: far below any pyramid's coarsest level
constexpr std::int64_t kLargestStep = std::int64_t{1} << 31;  // beyond any int32 rectangle

// The bounds are tested on the double because casting a value outside int64_t's range is
// undefined; infinity gives kLargestStep.
std::int64_t clampedCount(double value) {
  if (!(value >= 1)) return 1;  // also NaN
  if (value >= static_cast<double>(kLargestStep)) return kLargestStep;
  return static_cast<std::int64_t>(value);
}

}  // namespace

// Rounds the step down and the overlap up: at magnification 0.3 they are 13653 and 14 source
// pixels.
PlotTileStep plotTileStep(double magnification) {
  const double e = std::min(magnification, 1.0);
  return {clampedCount(std::floor(kTileOutputPixels / e)), clampedCount(std::ceil(kOverlapOutputPixels / e))};
}

std::vector<PlotTile> planPlotTiles(const PlotSourceRect& rect, double magnification, std::int32_t imageWidth,
                                    std::int32_t imageHeight) {
  std::vector<PlotTile> tiles;
  if (!(magnification > 0) || imageWidth <= 0 || imageHeight <= 0 || rect.width <= 0 || rect.height <= 0)
    return tiles;
  const std::int64_t W = imageWidth, H = imageHeight;
  const std::int64_t left = std::clamp<std::int64_t>(rect.x, 0, W);
  const std::int64_t top = std::clamp<std::int64_t>(rect.y, 0, H);
  // The 64-bit sum cannot overflow. With x = -100 and width = 300, left is 0 and rw is 200.
  const std::int64_t rw = std::clamp<std::int64_t>(std::int64_t{rect.x} + rect.width, 0, W) - left;
  const std::int64_t rh = std::clamp<std::int64_t>(std::int64_t{rect.y} + rect.height, 0, H) - top;
  if (rw <= 0 || rh <= 0) return tiles;

  const double e = std::min(magnification, 1.0);
  const auto [T, O] = plotTileStep(magnification);
  tiles.reserve(static_cast<std::size_t>(((rw + T - 1) / T) * ((rh + T - 1) / T)));
  for (std::int64_t ty = 0; ty < rh; ty += T) {
    for (std::int64_t tx = 0; tx < rw; tx += T) {
      const std::int64_t x = left + tx, y = top + ty;
      std::int64_t width = std::min(rw - tx, T), height = std::min(rh - ty, T);
      // Only a tile with a successor gets the overlap. The image limits it, not the rectangle, so
      // it can reach past the request when the last column is narrower than O.
      if (tx + T < rw) width = std::min(W - x, width + O);
      if (ty + T < rh) height = std::min(H - y, height + O);
      PlotTile tile;
      tile.x = static_cast<std::int32_t>(x);
      tile.y = static_cast<std::int32_t>(y);
      tile.width = static_cast<std::int32_t>(width);
      tile.height = static_cast<std::int32_t>(height);
      tile.outWidth = static_cast<std::int32_t>(std::max(1.0, std::ceil(static_cast<double>(width) * e)));
      tile.outHeight = static_cast<std::int32_t>(std::max(1.0, std::ceil(static_cast<double>(height) * e)));
      tile.magnification = e;
      tiles.push_back(std::move(tile));
    }
  }
  return tiles;
}

double plotDecodeMagnification(const PlotTile& tile) {
  const double e = std::min(tile.magnification, 1.0);
  // Zero, negative and NaN magnifications decode at full resolution.
  if (!(e > 0) || e == 1.0) return 1.0;
  // For 0.3, log2 is about -1.74, which rounds up to -1 and gives 0.5. Subtracting 1e-6 keeps a
  // rounding error in log2 from doubling the scale.
  const double exponent = std::ceil(std::log2(e) - 1e-6);
  return std::ldexp(1.0, static_cast<int>(std::clamp(exponent, -kDeepestDecodeExponent, 0.0)));
}

std::wstring plotTileFileName(const std::wstring& folder, unsigned long processId, std::int32_t index) {
  wchar_t name[MAX_PATH];
  const int written = std::swprintf(name, MAX_PATH, L"%lsMrSIDPlot_%lu_%d.bmp", folder.c_str(), processId, index);
  // swprintf returns a negative count when the text and its NUL do not fit.
  if (written < 0 || written >= static_cast<int>(MAX_PATH)) return {};
  return std::wstring(name, static_cast<std::size_t>(written));
}
