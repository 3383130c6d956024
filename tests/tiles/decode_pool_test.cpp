// The decode pool shared by the loaders of every image: its thread count,
// one decode at a time per image, regions of several images at once, stale and abandoned requests dropped at
// once, a region no thread has taken before the pieces of one being decoded,
// and one cache budget over all images.
#include "tiles/decode_pool.h"
#include "tiles/tile_loader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using OrvelleCore::CacheKey;
using OrvelleCore::CachedTile;

// One image's decoder: 1 x 1 tiles of `side` x `side` pixels... counted, and
// checked never to be entered by two threads at once.
struct CountingDecoder {
  std::atomic<int> inFlight{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> decodes{0};
  std::atomic<bool> hold{false};  // decodes wait while set
  int side = 16;                  // decoded tiles are side x side pixels

  TileDecodeFn fn() {
    return [this](const CacheKey&, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
      if (++inFlight > 1) ++overlaps;
      while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++decodes;
      --inFlight;
      w = h = side;
      bytes = static_cast<std::uint64_t>(side) * side * 4;
      auto buffer = std::make_unique<std::uint8_t[]>(bytes);
      std::memset(buffer.get(), 7, bytes);
      return buffer;
    };
  }
};

CacheKey keyAt(int i) { return CacheKey{1.0, i * 16, 0, 16, 16}; }

// Waits until `done` holds, at most five seconds.
template <typename Done>
bool eventually(Done done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

TEST(DecodePool, UsesTheHardwareLessTheMainThreadBetweenOneAndFour) {
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  EXPECT_EQ(DecodePool::defaultThreadCount(), std::clamp(hardware - 1, 1, 4));
  EXPECT_EQ(DecodePool::shared().threadCount(), DecodePool::defaultThreadCount());
  EXPECT_EQ(DecodePool::defaultViewThreadCount(), std::clamp(hardware, 1, 16)) << "a view waiting takes every core";
  EXPECT_EQ(DecodePool::shared().viewThreadCount(), DecodePool::defaultViewThreadCount());
}

TEST(DecodePool, ThreadsDecodeBelowNormalPriority) {
  DecodePool pool(1 << 20, 1, 2);
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  TileLoader loader(pool, [&](const CacheKey&, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
    priority = GetThreadPriority(GetCurrentThread());
    w = h = 1;
    bytes = 4;
    return std::make_unique<std::uint8_t[]>(bytes);
  });
  loader.request(keyAt(0));
  ASSERT_TRUE(eventually([&] { return loader.lookup(keyAt(0)) != nullptr; }));
  EXPECT_EQ(priority.load(), THREAD_PRIORITY_BELOW_NORMAL) << "the host's main thread goes first";
  EXPECT_EQ(pool.runningThreads(), 2u) << "the view threads";
}

TEST(DecodePool, ManyImagesShareTheThreadsWhichEndWithTheLastImage) {
  DecodePool pool(1 << 20, 3);
  EXPECT_EQ(pool.runningThreads(), 0u);
  std::vector<CountingDecoder> decoders(24);
  std::vector<std::unique_ptr<TileLoader>> loaders;
  for (CountingDecoder& d : decoders) loaders.push_back(std::make_unique<TileLoader>(pool, d.fn()));
  EXPECT_EQ(pool.runningThreads(), 3u) << "three threads whatever the number of images";
  for (auto& loader : loaders)
    for (int i = 0; i < 8; ++i) loader->request(keyAt(i));
  ASSERT_TRUE(eventually([&] {
    for (auto& loader : loaders)
      for (int i = 0; i < 8; ++i)
        if (!loader->lookup(keyAt(i))) return false;
    return true;
  }));
  for (const CountingDecoder& d : decoders) {
    EXPECT_EQ(d.overlaps, 0) << "one image's reader entered by two threads at once";
    EXPECT_EQ(d.decodes, 8);
  }
  loaders.clear();
  EXPECT_EQ(pool.runningThreads(), 0u);
  EXPECT_EQ(pool.cachedBytes(), 0u) << "an ended image's tiles are released";
}

TEST(DecodePool, ANewViewOrAnEndedImageDropsItsQueueAtOnce) {
  DecodePool pool(1 << 20, 1);
  CountingDecoder first, second, third;
  first.hold = true;
  TileLoader busy(pool, first.fn());
  busy.request(keyAt(0));  // holds the only thread
  ASSERT_TRUE(eventually([&] { return first.inFlight == 1; }));
  auto stale = std::make_unique<TileLoader>(pool, second.fn());
  TileLoader current(pool, third.fn());
  for (int i = 0; i < 20; ++i) stale->request(keyAt(i));
  current.request(keyAt(0));
  current.beginGeneration(1);  // its view changed: what it queued is gone
  current.request(keyAt(1));
  stale.reset();  // its session went: returns at once, its requests dropped
  first.hold = false;
  ASSERT_TRUE(eventually([&] { return current.lookup(keyAt(1)) != nullptr; }));
  EXPECT_EQ(second.decodes, 0) << "requests of an ended image are never decoded";
  EXPECT_EQ(third.decodes, 1) << "only the current view's request";
  EXPECT_FALSE(current.lookup(keyAt(0)));
}

TEST(DecodePool, RegionsGoBeforeBackgroundRequestsWhicheverImageAskedFirst) {
  DecodePool pool(1 << 20, 1);
  CountingDecoder first;
  first.hold = true;
  TileLoader busy(pool, first.fn());
  busy.request(keyAt(0));  // holds the only thread
  ASSERT_TRUE(eventually([&] { return first.inFlight == 1; }));
  std::mutex orderMutex;
  std::vector<int> order;  // images in the order decoded
  auto logging = [&](int image) -> TileDecodeFn {
    return [&, image](const CacheKey&, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
      {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(image);
      }
      w = h = 4;
      bytes = 64;
      return std::make_unique<std::uint8_t[]>(bytes);
    };
  };
  TileLoader a(pool, logging(1)), b(pool, logging(2));
  a.requestInBackground(keyAt(1));  // a's overview, asked first
  b.request(keyAt(2));        // b's region
  a.request(keyAt(3));        // a's region, after its own overview
  first.hold = false;
  ASSERT_TRUE(eventually([&] { return a.lookup(keyAt(1)) != nullptr; }));
  std::lock_guard<std::mutex> lock(orderMutex);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 1}));
  EXPECT_TRUE(a.lookup(keyAt(3)) && b.lookup(keyAt(2)));
}

// A pool of one background thread and two view threads: the regions of two
// images on screen decode at once, their overviews one after the other.
TEST(DecodePool, RegionsOfTwoImagesTakeTheViewThreadsOverviewsOneThread) {
  struct Case {
    const char* what;
    bool background;
    int atOnce;  // images decoding at once, at most
  };
  for (const Case c : {Case{"regions", false, 2}, Case{"overviews", true, 1}}) {
    SCOPED_TRACE(c.what);
    DecodePool pool(1 << 20, 1, 2);
    std::atomic<int> inFlight{0}, most{0};
    std::atomic<bool> hold{true};
    const TileDecodeFn decode = [&](const CacheKey&, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
      const int now = ++inFlight;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --inFlight;
      w = h = 1;
      bytes = 4;
      return std::make_unique<std::uint8_t[]>(bytes);
    };
    TileLoader a(pool, decode), b(pool, decode);
    if (c.background) {
      a.requestInBackground(keyAt(0));
      b.requestInBackground(keyAt(0));
    } else {
      a.request(keyAt(0));
      b.request(keyAt(0));
    }
    // Long enough for a second thread to take the other image, had it room.
    for (int i = 0; i < 200 && most.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hold = false;
    ASSERT_TRUE(eventually([&] { return a.lookup(keyAt(0)) && b.lookup(keyAt(0)); }));
    EXPECT_EQ(most.load(), c.atOnce);
  }
}

// Two view threads on the pieces of one image's region (four blocks, so four
// pieces), when a second image asks for its region: of the two threads that
// then finish a piece, the region's own goes on with its next piece and the
// other takes the second image's region, rather than a third piece of the
// first, after which the region's owner would wait for it.
TEST(DecodePool, AThreadFreeTakesARegionNoThreadHasTakenBeforeAnotherPiece) {
  DecodePool pool(1 << 20, 1, 2);
  std::mutex startsMutex;
  std::condition_variable started;
  std::vector<int> starts;    // the image of each decode, in the order they started
  std::size_t finishing = 0;  // decodes allowed to end, in the order they started
  const auto letEnd = [&](std::size_t count) {
    {
      std::lock_guard<std::mutex> lock(startsMutex);
      finishing = count;
    }
    started.notify_all();
  };
  const auto decodeOf = [&](int image) -> TileDecodeIntoFn {
    return [&, image](const CacheKey&, const RgbaRows& into) {
      std::unique_lock<std::mutex> lock(startsMutex);
      const std::size_t index = starts.size();
      starts.push_back(image);
      started.notify_all();
      started.wait(lock, [&] { return index < finishing; });
      for (std::int32_t row = 0; row < into.height; ++row)
        std::memset(into.rgba + row * into.rowBytes, image, into.width * 4u);
      return true;
    };
  };
  const auto waitForStarts = [&](std::size_t count) {
    std::unique_lock<std::mutex> lock(startsMutex);
    return started.wait_for(lock, std::chrono::seconds(5), [&] { return starts.size() >= count; });
  };
  const BlockGrid grid{16, 64, 64};
  TileLoader first(pool, TileDecodeFn{}, grid, DecodeCalls::Concurrent, decodeOf(1));
  TileLoader second(pool, TileDecodeFn{}, grid, DecodeCalls::Concurrent, decodeOf(2));
  // Every decode ends before the loaders go, whatever check failed.
  struct EndAll {
    std::function<void()> end;
    ~EndAll() { end(); }
  } endAll{[&] { letEnd(1000); }};
  const CacheKey region{1.0, 0, 0, 32, 32};

  first.requestRegion(region);
  ASSERT_TRUE(waitForStarts(2)) << "both threads on the first region's pieces";
  second.requestRegion(region);
  letEnd(2);
  ASSERT_TRUE(waitForStarts(4));
  {
    std::lock_guard<std::mutex> lock(startsMutex);
    EXPECT_EQ((std::multiset<int>{starts[2], starts[3]}), (std::multiset<int>{1, 2}));
  }
  letEnd(1000);
  std::shared_ptr<const CachedTile> a, b;
  ASSERT_TRUE(eventually([&] { return (a = first.lookup(region)) && (b = second.lookup(region)); }));
  EXPECT_EQ(a->pixels.front(), 1);
  EXPECT_EQ(b->pixels.back(), 2);
}

TEST(DecodePool, OneBudgetForEveryImageLeastRecentlyUsedFirstOut) {
  // Tiles of 1024 bytes, room for four.
  DecodePool pool(4096, 2);
  CountingDecoder a, b;
  a.side = b.side = 16;
  TileLoader left(pool, a.fn()), right(pool, b.fn());
  left.request(keyAt(0));
  ASSERT_TRUE(eventually([&] { return left.lookup(keyAt(0)) != nullptr; }));
  for (int i = 0; i < 4; ++i) {
    right.request(keyAt(i));
    ASSERT_TRUE(eventually([&] { return right.lookup(keyAt(i)) != nullptr; }));
  }
  EXPECT_EQ(pool.cachedBytes(), 4096u);
  EXPECT_FALSE(left.lookup(keyAt(0))) << "the oldest tile went, though another image owned it";
  EXPECT_TRUE(right.lookup(keyAt(1)));
}

}  // namespace
