/*
 * Splits a rectangle into a grid whose inner cuts fall on multiples of the block side. The blocks
 * spanned each way cap how many bands and runs to aim for, cutsAlong turns each number into a
 * rising list of positions, and neighbouring positions pair up as piece edges.
 */
#include "tiles/region_pieces.h"

#include <algorithm>

namespace {

// hi is exclusive: with side 64, [60, 130) spans 129 / 64 - 60 / 64 + 1 = 3 blocks.
std::int64_t blocksSpanned(std::int64_t lo, std::int64_t hi, std::int64_t side) {
  return (hi - 1) / side - lo / side + 1;
}

// [lo, hi) cut at the block lines nearest to `groups` equal shares; the
// first and last entries are lo and hi.
std::vector<std::int64_t> cutsAlong(std::int64_t lo, std::int64_t hi, std::int64_t side, std::int64_t groups) {
  std::vector<std::int64_t> cuts{lo};
  for (std::int64_t i = 1; i < groups; ++i) {
    const std::int64_t share = lo + (hi - lo) * i / groups;
    const std::int64_t line = (share + side / 2) / side * side;
    // Shares can round to the same line or onto an end; skipping those keeps every piece
    // non-empty.
    if (line > cuts.back() && line < hi) cuts.push_back(line);
  }
  cuts.push_back(hi);
  return cuts;
}

}  // namespace

std::vector<LevelRect> piecesAlongBlocks(const LevelRect& region, std::int64_t side, std::size_t count) {
  if (region.empty()) return {};
  if (count < 2 || side < 1) return {region};
  const auto wanted = static_cast<std::int64_t>(count);
  const std::int64_t bands = std::min(blocksSpanned(region.y0, region.y1, side), wanted);
  // Rounded up, so the grid may exceed count: 5 wanted over 3 bands gives 2 runs, up to 6 pieces.
  const std::int64_t runs = std::min(blocksSpanned(region.x0, region.x1, side), (wanted + bands - 1) / bands);
  const std::vector<std::int64_t> rows = cutsAlong(region.y0, region.y1, side, bands);
  const std::vector<std::int64_t> columns = cutsAlong(region.x0, region.x1, side, runs);
  std::vector<LevelRect> pieces;
  pieces.reserve((rows.size() - 1) * (columns.size() - 1));
  for (std::size_t r = 0; r + 1 < rows.size(); ++r)
    for (std::size_t c = 0; c + 1 < columns.size(); ++c)
      pieces.push_back(LevelRect{columns[c], rows[r], columns[c + 1], rows[r + 1]});
  return pieces;
}
