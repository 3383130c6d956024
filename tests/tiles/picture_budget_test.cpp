// The bound on the composed pictures that tile drawables hold together: the
// sum stays under it, overviews go before details, the drawable drawn least
// recently gives its pictures up first, and the one just handed a picture
// keeps it.
#include "arx/host_transients.h"
#include "tile_fixtures.h"
#include "tiles/picture_budget.h"
#include "tiles/tile_drawable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr std::uint64_t kPicture = 10 * 10 * 4;  // bytes of one 10 x 10 picture

// Three pictures' worth of budget and drawables counted against it.
class PictureBudgetTest : public ::testing::Test {
 protected:
  OrvelleTileDrawable& add() {
    drawables.push_back(std::make_unique<OrvelleTileDrawable>(budget));
    return *drawables.back();
  }
  static void give(OrvelleTileDrawable& drawable, std::int32_t side = 10) {
    drawable.setDetailTile(tilefix::tile(side, side, {1, 2, 3, 255}, 0, {0, 0, 0}));
  }
  static int picturesDrawn(OrvelleTileDrawable& drawable) {
    int pictures = 0;
    arx_host::drawDrawable(&drawable, 2, [&](const arx_host::DrawnPicture&) { ++pictures; });
    return pictures;
  }

  PictureBudget budget{3 * kPicture};
  std::vector<std::unique_ptr<OrvelleTileDrawable>> drawables;
};

TEST_F(PictureBudgetTest, DropsTheLeastRecentlyDrawnFirstAndStaysUnderTheBound) {
  OrvelleTileDrawable& a = add();
  OrvelleTileDrawable& b = add();
  OrvelleTileDrawable& c = add();
  give(a);
  give(b);
  give(c);
  EXPECT_EQ(budget.heldBytes(), 3 * kPicture);
  // Drawn since: a and c. b was last handed its picture before c and never drawn.
  EXPECT_EQ(picturesDrawn(a), 1);
  EXPECT_EQ(picturesDrawn(c), 1);

  OrvelleTileDrawable& d = add();
  give(d);
  EXPECT_EQ(budget.heldBytes(), 3 * kPicture);
  EXPECT_TRUE(b.wasDroppedByBudget());
  EXPECT_EQ(picturesDrawn(b), 0) << "its pictures are gone";
  for (OrvelleTileDrawable* kept : {&a, &c, &d}) {
    EXPECT_FALSE(kept->wasDroppedByBudget());
    EXPECT_EQ(picturesDrawn(*kept), 1);
  }
  EXPECT_TRUE(b.takeDroppedByBudget());
  EXPECT_FALSE(b.takeDroppedByBudget()) << "told once";

  // A larger picture for a: the two drawn least recently since go (c, then d).
  give(a, 17);  // 1156 bytes, with 1200 the bound
  EXPECT_LE(budget.heldBytes(), budget.bound());
  EXPECT_TRUE(c.wasDroppedByBudget());
  EXPECT_TRUE(d.wasDroppedByBudget());
  EXPECT_EQ(picturesDrawn(a), 1);
}

// A screen whose pictures pass the bound makes it grow to two such screens,
// and every drawable keeps its picture; back on a small screen, the bound it
// was made with holds again.
TEST_F(PictureBudgetTest, ALargeScreenLetsEveryImageOnItKeepItsPicture) {
  OrvelleTileDrawable& left = add();
  OrvelleTileDrawable& right = add();
  budget.fitScreen(40, 20);  // a screen of 3200 bytes, each half of it a 20 x 20 picture
  EXPECT_EQ(budget.bound(), 2 * 40 * 20 * 4u);
  give(left, 20);
  give(right, 20);
  EXPECT_FALSE(left.wasDroppedByBudget());
  EXPECT_FALSE(right.wasDroppedByBudget());
  EXPECT_EQ(picturesDrawn(left), 1);
  EXPECT_EQ(picturesDrawn(right), 1);

  budget.fitScreen(10, 10);  // smaller than what the bound was made for
  EXPECT_EQ(budget.bound(), 3 * kPicture);
  give(right, 20);
  EXPECT_TRUE(left.wasDroppedByBudget());
  budget.fitScreen(0, 100);  // not a screen: nothing changes
  budget.fitScreen(NAN, 100);
  EXPECT_EQ(budget.bound(), 3 * kPicture);
}

TEST_F(PictureBudgetTest, OverviewsGoBeforeAnyDetailDrawnLessRecently) {
  OrvelleTileDrawable& a = add();
  OrvelleTileDrawable& b = add();
  give(b);
  give(a);
  a.setOverviewTile(tilefix::tile(10, 10, {9, 9, 9, 255}, 0, {0, 0, 0}));
  EXPECT_EQ(picturesDrawn(a), 2);
  // b was drawn least recently, but a's overview goes first.
  give(add());
  EXPECT_EQ(budget.heldBytes(), 3 * kPicture);
  EXPECT_TRUE(a.wasOverviewDroppedByBudget());
  EXPECT_FALSE(a.wasDroppedByBudget());
  EXPECT_EQ(picturesDrawn(a), 1) << "its detail stays";
  EXPECT_FALSE(b.wasDroppedByBudget());
  EXPECT_FALSE(b.wasOverviewDroppedByBudget());
  EXPECT_TRUE(a.takeOverviewDroppedByBudget());
  EXPECT_FALSE(a.takeOverviewDroppedByBudget()) << "told once";

  // With no overview left, details go, least recently drawn first.
  give(add());
  EXPECT_TRUE(b.wasDroppedByBudget());
  EXPECT_FALSE(a.wasDroppedByBudget());
}

TEST_F(PictureBudgetTest, APictureLargerThanTheBoundIsKeptAloneNotRefused) {
  OrvelleTileDrawable& a = add();
  OrvelleTileDrawable& b = add();
  give(a);
  give(b, 40);  // 6400 bytes
  EXPECT_TRUE(a.wasDroppedByBudget());
  EXPECT_FALSE(b.wasDroppedByBudget());
  EXPECT_EQ(picturesDrawn(b), 1) << "the view shown now keeps its detail";
  EXPECT_EQ(budget.heldBytes(), 40u * 40 * 4);
}

TEST_F(PictureBudgetTest, ReleasedAndDestroyedDrawablesHoldNothing) {
  OrvelleTileDrawable& a = add();
  give(a);
  a.setOverviewTile(tilefix::tile(5, 5, {9, 9, 9, 255}, 0, {0, 0, 0}));
  EXPECT_EQ(budget.heldBytes(), kPicture + 5 * 5 * 4) << "detail and overview together";
  a.setDetailTile(tilefix::tile(0, 0, {1, 2, 3, 255}, 0, {0, 0, 0}));
  EXPECT_EQ(budget.heldBytes(), kPicture + 5 * 5 * 4) << "an unusable picture changes nothing";
  a.dropPictures();
  EXPECT_EQ(budget.heldBytes(), 0u);
  EXPECT_FALSE(a.wasDroppedByBudget()) << "released by its renderer, not by the budget";

  give(a);
  give(add());
  drawables.front().reset();
  EXPECT_EQ(budget.heldBytes(), kPicture);
  // The destroyed drawable is never picked: a new large picture drops the other one only.
  OrvelleTileDrawable& c = add();
  give(c, 19);
  EXPECT_TRUE(drawables[1]->wasDroppedByBudget());
  EXPECT_EQ(budget.heldBytes(), 19u * 19 * 4);
}

}  // namespace
