// A region cut into pieces for several threads: the pieces cover it
// exactly, without overlap, cut only along block lines, one a block met,
// largest first; on several threads the last ones are cut again along
// half-block lines, so that the threads end together.
#include "tiles/region_pieces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct PiecesCase {
  const char* name;
  LevelRect region;
  std::int64_t side;
  std::size_t threads;
  std::size_t pieces;  // expected
};

const PiecesCase kPieces[] = {
    {"InsideOneBlock", {10, 10, 60, 50}, 64, 1, 1},
    {"AScreen", {100, 50, 1700, 950}, 512, 1, 8},             // 4 block columns by 2 block rows
    {"AThinStripAcross", {0, 700, 1001, 701}, 64, 1, 16},     // one block row
    {"AThinStripDown", {1000, 0, 1001, 701}, 64, 1, 11},      // one block column
    {"TwoByTwoBlocks", {0, 0, 100, 100}, 64, 1, 4},
    {"EndingAtAnUnalignedEdge", {64, 64, 1001, 701}, 64, 1, 150},
    {"NoGrid", {3, 4, 1000, 900}, 0, 1, 1},
    // On several threads: the last `threads` block parts are cut in half-block parts.
    {"InsideOneBlockOnTwoThreads", {10, 10, 60, 50}, 64, 2, 4},
    {"AScreenOnTwoThreads", {100, 50, 1700, 950}, 512, 2, 10},    // the two narrow parts at the right, in two
    {"AScreenOnEightThreads", {100, 50, 1700, 950}, 512, 8, 28},  // every part, in 7 columns by 4 rows
    {"AThinStripAcrossOnFourThreads", {0, 700, 1001, 701}, 64, 4, 20},
    {"NoGridOnTwoThreads", {3, 4, 1000, 900}, 0, 2, 1},
};

class RegionPieces : public testing::TestWithParam<PiecesCase> {};

TEST_P(RegionPieces, CoverTheRegionExactlyAlongBlockLinesLargestFirst) {
  const PiecesCase& c = GetParam();
  const std::vector<LevelRect> pieces = blockPiecesLargestFirst(c.region, c.side, c.threads);
  ASSERT_EQ(pieces.size(), c.pieces);
  // Cut along block lines, on several threads along half-block lines at the most.
  const std::int64_t line = c.threads > 1 ? c.side / 2 : c.side;
  if (c.threads > 1 && c.side > 1) {
    EXPECT_LE(pieces.back().area(), line * line) << "the last piece is at most a half block square";
  }
  std::int64_t area = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const LevelRect& p = pieces[i];
    ASSERT_FALSE(p.empty()) << i;
    EXPECT_TRUE(c.region.contains(p)) << i;
    area += p.area();
    if (i > 0) {
      EXPECT_LE(p.area(), pieces[i - 1].area()) << i;
    }
    // Every cut inside the region is a block line.
    for (const std::int64_t x : {p.x0, p.x1}) {
      if (x != c.region.x0 && x != c.region.x1) {
        EXPECT_EQ(x % line, 0) << i;
      }
    }
    for (const std::int64_t y : {p.y0, p.y1}) {
      if (y != c.region.y0 && y != c.region.y1) {
        EXPECT_EQ(y % line, 0) << i;
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      const LevelRect& q = pieces[j];
      const bool apart = p.x1 <= q.x0 || q.x1 <= p.x0 || p.y1 <= q.y0 || q.y1 <= p.y0;
      EXPECT_TRUE(apart) << i << " overlaps " << j;
    }
  }
  EXPECT_EQ(area, (c.region.x1 - c.region.x0) * (c.region.y1 - c.region.y0));
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionPieces, testing::ValuesIn(kPieces),
                         [](const testing::TestParamInfo<PiecesCase>& info) { return std::string(info.param.name); });

TEST(RegionPiecesOf, AnEmptyRegionIsNone) { EXPECT_TRUE(blockPiecesLargestFirst({5, 5, 5, 9}, 64).empty()); }

}  // namespace
