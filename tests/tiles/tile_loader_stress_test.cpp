// The tile loader under load: thousands of requests, lookups, collected
// failures and generation changes from the main thread while the worker
// decodes, fails and dawdles. Afterwards the cache and the failure set must be
// exactly what the rules give.
#include "tiles/tile_loader.h"

#include "scripted_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace tiletest;
using OrvelleCore::CachedTile;

constexpr int kKeys = 300;
constexpr std::uint64_t kBudget = 8192;

// Each key's fate is fixed, so the final state can be predicted.
bool fails(int x) { return x % 10 == 3 || x % 10 == 7 || x % 17 == 5; }
Outcome outcomeOf(int x) {
  if (x % 10 == 3) return Outcome::Null;
  if (x % 10 == 7) return Outcome::Throw;
  if (x % 17 == 5) return Outcome::ShortBuffer;
  return Outcome::Tile;
}
bool slow(int x) { return x % 11 == 0; }
size_t sizeOf(int x) { return static_cast<size_t>(64 * (x % 5 + 1)); }

// Decodes with the fates above, and checks that decodes never overlap.
// Thread safety: decodes on the worker while the test thread waits on it.
class StressDecoder {
 public:
  TileDecodeFn fn() {
    return [this](const CacheKey& key, std::uint64_t& bytes, std::int32_t& width, std::int32_t& height) {
      if (inFlight.fetch_add(1) != 0) overlapped = true;
      struct Leave {
        std::atomic<int>& count;
        ~Leave() { count.fetch_sub(1); }
      } leave{inFlight};  // also when the decode throws
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++begun;
        if (key.x == kSentinelX) sentinelSeen = true;
        seen.notify_all();
      }
      if (slow(key.x))
        for (int i = 0; i < 200; ++i) std::this_thread::yield();  // lets the main thread race ahead
      std::unique_ptr<std::uint8_t[]> out;
      if (key.x == kSentinelX || outcomeOf(key.x) != Outcome::Tile) {
        out = produce(key.x == kSentinelX ? Outcome::Null : outcomeOf(key.x), key, bytes, width, height);
      } else {
        bytes = sizeOf(key.x);
        width = 4;
        height = static_cast<std::int32_t>(bytes / 16);
        out = std::make_unique<std::uint8_t[]>(bytes);
        std::fill_n(out.get(), bytes, static_cast<std::uint8_t>(key.x));
      }
      return out;
    };
  }
  void waitForSentinel() {
    std::unique_lock<std::mutex> lock(mutex);
    seen.wait(lock, [&] { return sentinelSeen; });
  }
  int decodesBegun() {
    std::lock_guard<std::mutex> lock(mutex);
    return begun;
  }
  void waitForDecodesBeyond(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    seen.wait(lock, [&] { return begun > count; });
  }

  static constexpr int kSentinelX = 1 << 30;
  std::atomic<int> inFlight{0};         // decodes running now
  std::atomic<bool> overlapped{false};  // two decodes ever ran at once

 private:
  std::mutex mutex;                // guards the two fields below
  std::condition_variable seen;    // a decode began
  int begun = 0;                   // decodes begun
  bool sentinelSeen = false;       // every request queued before the sentinel is done
};

bool holdsKeysPattern(const CachedTile& tile, int x) {
  return tile.pixels.size() == sizeOf(x) && tile.width == 4 &&
         tile.pixels == OrvelleCore::TilePixels(sizeOf(x), static_cast<std::uint8_t>(x));
}

TEST(LoaderStress, CacheAndFailuresStayExactUnderRacingRequestsAndGenerations) {
  TileCache cache(kBudget);
  StressDecoder decoder;
  auto loader = std::make_unique<TileLoader>(cache, decoder.fn());
  std::mt19937 random(2024);
  std::uint64_t generation = 0;

  for (int op = 0; op < 30000; ++op) {
    if (op % 20 == 0) {
      // Keep pace with the worker: a failing key is never cached, so asking
      // for one guarantees a queued request and thus another decode.
      const int before = decoder.decodesBegun();
      loader->request(keyOf(3 + 10 * static_cast<int>(random() % (kKeys / 10))));
      decoder.waitForDecodesBeyond(before);
    }
    const int x = static_cast<int>(random() % kKeys);
    const unsigned pick = random() % 100;
    if (pick < 70) {
      loader->request(keyOf(x));
    } else if (pick < 84) {
      const auto tile = loader->lookup(keyOf(x));
      if (tile) {
        ASSERT_FALSE(fails(x)) << "a failing key was cached: " << x;
        ASSERT_TRUE(holdsKeysPattern(*tile, x)) << x;
      }
    } else if (pick < 98) {
      if (loader->takeFailure(keyOf(x))) {
        ASSERT_TRUE(fails(x)) << "success reported as failure: " << x;
      }
    } else {
      loader->beginGeneration(++generation);
    }
  }

  // Last view: every key asked for (some twice), then a sentinel behind them.
  loader->beginGeneration(++generation);
  std::vector<int> order(kKeys);
  for (int x = 0; x < kKeys; ++x) order[static_cast<size_t>(x)] = x;
  std::shuffle(order.begin(), order.end(), random);
  for (int x : order) {
    loader->request(keyOf(x));
    if (x % 4 == 0) loader->request(keyOf(x));
  }
  loader->request(CacheKey{1.0, StressDecoder::kSentinelX, 0, 1, 1});
  decoder.waitForSentinel();

  // Each failing key failed in this generation and is reported exactly once.
  for (int x = 0; x < kKeys; ++x) {
    EXPECT_EQ(loader->takeFailure(keyOf(x)), fails(x)) << x;
    EXPECT_FALSE(loader->takeFailure(keyOf(x))) << x;
  }
  loader.reset();
  EXPECT_FALSE(decoder.overlapped);
  RecordProperty("decodes", decoder.decodesBegun());

  // The cache holds exactly what it counts, within the budget, and nothing
  // but the cache keeps a tile alive.
  std::uint64_t sum = 0;
  int held = 0;
  for (int x = 0; x < kKeys; ++x) {
    const auto tile = cache.get(keyOf(x));
    if (!tile) continue;
    ++held;
    sum += tile->pixels.size();
    EXPECT_TRUE(holdsKeysPattern(*tile, x)) << x;
    EXPECT_EQ(tile.use_count(), 2) << x;
  }
  EXPECT_GT(held, 1);
  EXPECT_EQ(cache.usedByteCount(), sum);
  EXPECT_LE(sum, kBudget);

  // Recency list and entries agree: one tile above the budget evicts every
  // other tile and leaves only its own bytes counted.
  auto huge = std::make_shared<CachedTile>();
  huge->pixels.assign(kBudget + 1, 0);
  huge->width = 1;
  huge->height = static_cast<std::int32_t>(huge->pixels.size() / 4);
  cache.put(keyOf(-1), huge);
  EXPECT_EQ(cache.usedByteCount(), kBudget + 1);
  for (int x = 0; x < kKeys; ++x) EXPECT_EQ(cache.get(keyOf(x)), nullptr) << x;
}

}  // namespace
