#include "tiles/region_pieces.h"

#include <algorithm>

std::vector<LevelRect> blockPiecesLargestFirst(const LevelRect& region, std::int64_t side) {
  if (region.empty()) return {};
  if (side < 1) return {region};
  std::vector<LevelRect> pieces;
  for (std::int64_t y = region.y0; y < region.y1;) {
    const std::int64_t y1 = std::min(region.y1, (y / side + 1) * side);
    for (std::int64_t x = region.x0; x < region.x1;) {
      const std::int64_t x1 = std::min(region.x1, (x / side + 1) * side);
      pieces.push_back(LevelRect{x, y, x1, y1});
      x = x1;
    }
    y = y1;
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const LevelRect& a, const LevelRect& b) { return a.area() > b.area(); });
  return pieces;
}
