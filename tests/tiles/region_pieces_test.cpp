// A region cut into pieces for several threads: the pieces cover it
// exactly, without overlap, cut only along block lines, about as many as asked.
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
  std::size_t count;
  std::size_t pieces;  // expected
};

const PiecesCase kPieces[] = {
    {"InsideOneBlock", {10, 10, 60, 50}, 64, 8, 1},
    {"OneAskedFor", {0, 0, 1600, 900}, 512, 1, 1},
    {"AScreenOnFourThreads", {100, 50, 1700, 950}, 512, 8, 8},      // 2 bands of block rows, runs of single blocks
    {"AScreenOnTwoThreads", {100, 50, 1700, 950}, 512, 4, 4},       // 2 bands, 2 runs of two blocks
    {"AThinStripAcross", {0, 700, 1001, 701}, 64, 8, 8},            // one block row: runs of columns
    {"AThinStripDown", {1000, 0, 1001, 701}, 64, 8, 8},             // one block column: bands of rows
    {"MorePiecesThanBlocks", {0, 0, 100, 100}, 64, 16, 4},          // 2 x 2 blocks
    {"EndingAtAnUnalignedEdge", {64, 64, 1001, 701}, 64, 6, 6},
};

class RegionPieces : public testing::TestWithParam<PiecesCase> {};

TEST_P(RegionPieces, CoverTheRegionExactlyAlongBlockLines) {
  const PiecesCase& c = GetParam();
  const std::vector<LevelRect> pieces = piecesAlongBlocks(c.region, c.side, c.count);
  ASSERT_EQ(pieces.size(), c.pieces);
  std::int64_t area = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const LevelRect& p = pieces[i];
    ASSERT_FALSE(p.empty()) << i;
    EXPECT_TRUE(c.region.contains(p)) << i;
    area += (p.x1 - p.x0) * (p.y1 - p.y0);
    // Every cut inside the region is a block line.
    for (const std::int64_t x : {p.x0, p.x1}) {
      if (x != c.region.x0 && x != c.region.x1) {
        EXPECT_EQ(x % c.side, 0) << i;
      }
    }
    for (const std::int64_t y : {p.y0, p.y1}) {
      if (y != c.region.y0 && y != c.region.y1) {
        EXPECT_EQ(y % c.side, 0) << i;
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

TEST(RegionPiecesOf, AnEmptyRegionIsNone) { EXPECT_TRUE(piecesAlongBlocks({5, 5, 5, 9}, 64, 4).empty()); }

}  // namespace
