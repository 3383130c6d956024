#include "tiles/region_pieces.h"

#include <algorithm>

namespace {

// `region` cut along the lines of squares of `side`, row by row.
void cutAlongLines(const LevelRect& region, std::int64_t side, std::vector<LevelRect>& into) {
  for (std::int64_t y = region.y0; y < region.y1;) {
    const std::int64_t y1 = std::min(region.y1, (y / side + 1) * side);
    for (std::int64_t x = region.x0; x < region.x1;) {
      const std::int64_t x1 = std::min(region.x1, (x / side + 1) * side);
      into.push_back(LevelRect{x, y, x1, y1});
      x = x1;
    }
    y = y1;
  }
}

void sortLargestFirst(std::vector<LevelRect>& pieces) {
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const LevelRect& a, const LevelRect& b) { return a.area() > b.area(); });
}

}  // namespace

std::vector<LevelRect> blockPiecesLargestFirst(const LevelRect& region, std::int64_t side, std::size_t threads) {
  if (region.empty()) return {};
  if (side < 1) return {region};
  std::vector<LevelRect> pieces;
  cutAlongLines(region, side, pieces);
  sortLargestFirst(pieces);
  if (threads < 2 || side < 2) return pieces;
  // Every part left whole is at least as large as each of the last ones, so
  // the halves cut from these go after it: sorting them alone keeps the order.
  const std::size_t whole = pieces.size() - std::min(threads, pieces.size());
  std::vector<LevelRect> halves;
  for (std::size_t i = whole; i < pieces.size(); ++i) cutAlongLines(pieces[i], side / 2, halves);
  sortLargestFirst(halves);
  pieces.resize(whole);
  pieces.insert(pieces.end(), halves.begin(), halves.end());
  return pieces;
}
