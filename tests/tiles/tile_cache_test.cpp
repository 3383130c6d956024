// The tile cache: key order, recency, replacement and eviction over a byte budget.
#include "tiles/tile_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using OrvelleCore::CachedTile;
using OrvelleCore::CacheKey;
using TilePtr = std::shared_ptr<const CachedTile>;

TilePtr tileOf(size_t bytes, std::uint8_t fill = 1) {
  auto t = std::make_shared<CachedTile>();
  t->pixels.assign(bytes, fill);
  t->width = 1;
  t->height = static_cast<std::int32_t>(bytes / 4);
  return t;
}

CacheKey key(int n) { return CacheKey{0.5, n, 0, 256, 256}; }
const CacheKey A = key(1), B = key(2), C = key(3);

// --- CacheKey ---------------------------------------------------------------

TEST(CacheKey, OrdersByFieldsInTurn) {
  // Each pair differs first in one field, in declaration order; the later
  // fields pull the other way so that only the first difference decides.
  const std::pair<CacheKey, CacheKey> smallerFirst[] = {
      {{0.25, 9, 9, 9, 9}, {0.5, 0, 0, 0, 0}},
      {{1.0, 1, 9, 9, 9}, {1.0, 2, 0, 0, 0}},
      {{1.0, 1, -5, 9, 9}, {1.0, 1, 3, 0, 0}},
      {{1.0, 1, 1, 7, 9}, {1.0, 1, 1, 8, 0}},
      {{1.0, 1, 1, 1, 4}, {1.0, 1, 1, 1, 5}},
  };
  for (const auto& [lo, hi] : smallerFirst) {
    EXPECT_TRUE(lo < hi);
    EXPECT_FALSE(hi < lo);
    EXPECT_FALSE(lo == hi);
  }
  const CacheKey k{0.5, 1, 2, 3, 4};
  EXPECT_TRUE(k == (CacheKey{0.5, 1, 2, 3, 4}));
  EXPECT_FALSE(k < k);
}

// --- TileCache ---------------------------------------------------------------

TEST(TileCache, KeysDifferingInOneFieldAreDistinctEntries) {
  TileCache cache(1 << 20);
  const CacheKey base{0.5, 10, 20, 30, 40};
  const CacheKey variants[] = {base, {1.0, 10, 20, 30, 40}, {0.5, 11, 20, 30, 40}, {0.5, 10, 21, 30, 40},
                               {0.5, 10, 20, 31, 40}, {0.5, 10, 20, 30, 41}};
  std::vector<TilePtr> tiles;
  for (const CacheKey& k : variants) {
    tiles.push_back(tileOf(8, static_cast<std::uint8_t>(tiles.size())));
    cache.put(k, tiles.back());
  }
  for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(cache.get(variants[i]), tiles[i]) << "variant " << i;
  EXPECT_EQ(cache.usedByteCount(), 8u * tiles.size());
}

TEST(TileCache, MissReturnsEmptyAndKeepsRecency) {
  TileCache cache(120);
  cache.put(A, tileOf(60));
  cache.put(B, tileOf(60));
  EXPECT_EQ(cache.get(C), nullptr);
  EXPECT_EQ(cache.get(key(99)), nullptr);
  cache.put(C, tileOf(60));  // A is still the least recently used
  EXPECT_EQ(cache.get(A), nullptr);
  EXPECT_NE(cache.get(B), nullptr);
  EXPECT_NE(cache.get(C), nullptr);
}

TEST(TileCache, EmptyTileIsIgnored) {
  TileCache cache(100);
  cache.put(A, tileOf(60));
  const TilePtr held = cache.get(A);
  cache.put(A, nullptr);  // neither replaces nor removes
  cache.put(B, nullptr);
  EXPECT_EQ(cache.get(A), held);
  EXPECT_EQ(cache.get(B), nullptr);
  EXPECT_EQ(cache.usedByteCount(), 60u);
}

TEST(TileCache, PutUnderSameKeyReplacesAndRefreshes) {
  TileCache cache(130);
  cache.put(A, tileOf(40));
  cache.put(B, tileOf(40));
  cache.put(A, tileOf(70));  // 40 + 70; A is now the most recent
  EXPECT_EQ(cache.usedByteCount(), 110u);
  const TilePtr smaller = tileOf(10);
  cache.put(A, smaller);
  EXPECT_EQ(cache.usedByteCount(), 50u);
  cache.put(C, tileOf(80));  // 130: at the budget, nothing evicted
  EXPECT_EQ(cache.usedByteCount(), 130u);
  cache.put(key(4), tileOf(1));  // B is the least recently used
  EXPECT_EQ(cache.usedByteCount(), 91u);
  EXPECT_EQ(cache.get(B), nullptr);
  EXPECT_EQ(cache.get(A), smaller);
}

TEST(TileCache, EvictsLeastRecentlyUsedAboveBudget) {
  {
    TileCache cache(100);
    cache.put(A, tileOf(60));
    cache.put(B, tileOf(60));
    EXPECT_EQ(cache.get(A), nullptr);
    cache.put(C, tileOf(60));
    EXPECT_EQ(cache.get(B), nullptr);
    EXPECT_NE(cache.get(C), nullptr);
    EXPECT_EQ(cache.usedByteCount(), 60u);
  }
  {
    TileCache cache(120);
    cache.put(A, tileOf(60));
    cache.put(B, tileOf(60));  // exactly at the budget: both kept
    ASSERT_NE(cache.get(A), nullptr);  // A used: B becomes the victim
    cache.put(C, tileOf(60));
    EXPECT_EQ(cache.get(B), nullptr);
    EXPECT_NE(cache.get(A), nullptr);
    EXPECT_NE(cache.get(C), nullptr);
    EXPECT_EQ(cache.usedByteCount(), 120u);
  }
}

TEST(TileCache, BytesReservedFromOutsideCountAgainstTheBudget) {
  TileCache cache(120);
  cache.put(A, tileOf(50));
  cache.put(B, tileOf(50));
  cache.reserve(30);  // 130 > 120: the least recent tile makes room
  EXPECT_EQ(cache.get(A), nullptr);
  EXPECT_NE(cache.get(B), nullptr);
  cache.put(C, tileOf(50));  // 50 + 50 + 30 > 120
  EXPECT_EQ(cache.get(B), nullptr);
  cache.unreserve(30);
  cache.put(A, tileOf(50));  // 100 + 0: room again for two
  EXPECT_NE(cache.get(C), nullptr);
  EXPECT_EQ(cache.usedByteCount(), 100u);
  EXPECT_EQ(cache.reservedByteCount(), 0u);
}

TEST(TileCache, TileAboveBudgetStaysUntilNextPut) {
  TileCache cache(100);
  cache.put(A, tileOf(200));
  EXPECT_NE(cache.get(A), nullptr);
  EXPECT_EQ(cache.usedByteCount(), 200u);
  cache.put(B, tileOf(10));
  EXPECT_EQ(cache.get(A), nullptr);
  EXPECT_EQ(cache.usedByteCount(), 10u);
  // And one above budget evicts every older tile at once.
  cache.put(C, tileOf(10));
  cache.put(key(4), tileOf(500));
  EXPECT_EQ(cache.get(B), nullptr);
  EXPECT_EQ(cache.get(C), nullptr);
  EXPECT_EQ(cache.usedByteCount(), 500u);
}

TEST(TileCache, EvictedTileStaysReadableByHolder) {
  TileCache cache(100);
  cache.put(A, tileOf(80, 42));
  TilePtr held = cache.get(A);
  cache.put(B, tileOf(80));
  ASSERT_EQ(cache.get(A), nullptr);
  ASSERT_EQ(held.use_count(), 1);  // the cache dropped its reference
  EXPECT_EQ(held->pixels.size(), 80u);
  EXPECT_EQ(held->pixels[79], 42);
}

// Random gets and puts against a plain model of the same rules. A wrong
// recency order or a lost entry shows as a differing hit or byte count.
TEST(TileCache, AgreesWithModelUnderRandomUse) {
  constexpr std::uint64_t kBudget = 1000;
  TileCache cache(kBudget);
  std::vector<CacheKey> model;  // front = most recent
  std::map<CacheKey, TilePtr> modelTiles;
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const CacheKey k = key(static_cast<int>(random() % 40));
    auto pos = std::find(model.begin(), model.end(), k);
    if (random() % 3 == 0) {
      const TilePtr got = cache.get(k);
      if (pos == model.end()) {
        ASSERT_EQ(got, nullptr);
      } else {
        ASSERT_EQ(got, modelTiles[k]);
        model.erase(pos);
        model.insert(model.begin(), k);
      }
    } else {
      const TilePtr t = tileOf(random() % 7 == 0 ? 1200 : 4 * (1 + random() % 60));
      cache.put(k, t);
      if (pos != model.end()) model.erase(pos);
      model.insert(model.begin(), k);
      modelTiles[k] = t;
      auto used = [&] {
        std::uint64_t sum = 0;
        for (const CacheKey& m : model) sum += modelTiles[m]->pixels.size();
        return sum;
      };
      while (used() > kBudget && model.size() > 1) {
        modelTiles.erase(model.back());
        model.pop_back();
      }
    }
    std::uint64_t sum = 0;
    for (const CacheKey& m : model) sum += modelTiles[m]->pixels.size();
    ASSERT_EQ(cache.usedByteCount(), sum) << "step " << step;
  }
  for (int n = 0; n < 40; ++n) {
    const bool inModel = modelTiles.count(key(n)) != 0;
    EXPECT_EQ(cache.get(key(n)) != nullptr, inModel) << "key " << n;
  }
}

}  // namespace
