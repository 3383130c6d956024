// The tile loader: queue order, de-duplication, generations, failures and stop.
#include "tiles/tile_loader.h"

#include "scripted_decoder.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tiletest;
using Keys = std::vector<CacheKey>;

// A key no test asks for otherwise; its decode marks the end of everything
// queued before it (one worker, first in first out).
CacheKey sentinel() {
  static int next = 0;
  return CacheKey{1.0, 1000000 + ++next, 0, 1, 1};
}

struct LoaderFixture : testing::Test {
  // Returns once every request queued so far has been fully handled.
  CacheKey drain() {
    const CacheKey s = sentinel();
    decoder.script(s, {Outcome::Null});
    loader->request(s);
    decoder.waitForCall(s);
    return s;
  }
  void start() { loader = std::make_unique<TileLoader>(cache, decoder.fn()); }

  TileCache cache{1 << 20};
  ScriptedDecoder decoder;             // declared before the loader: outlives its worker
  std::unique_ptr<TileLoader> loader;  // started by each test
};

TEST_F(LoaderFixture, StoresDecodedBytesAndReportedSize) {
  start();
  const CacheKey k = keyOf(9);  // covers 64 x 64 source pixels; the decoder reports 2 x 2
  loader->request(k);
  drain();
  const auto tile = loader->lookup(k);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->width, 2);
  EXPECT_EQ(tile->height, 2);
  EXPECT_EQ(tile->pixels, OrvelleCore::TilePixels(16, 9));
  EXPECT_FALSE(loader->takeFailure(k));
}

TEST_F(LoaderFixture, DecodesInArrivalOrderAndQueuesEachKeyOnce) {
  const CacheKey g = keyOf(0), a = keyOf(1), b = keyOf(2), c = keyOf(3);
  // Failing keys are never cached, so only the queue's own de-duplication
  // keeps them from being decoded twice.
  decoder.script(a, {Outcome::Null});
  decoder.script(b, {Outcome::Null});
  decoder.hold(g);
  start();
  loader->request(g);
  decoder.waitForCall(g);
  for (const CacheKey& k : {a, b, a, c, b, g}) loader->request(k);  // g is being decoded: queued once more
  decoder.letGo(g);
  const CacheKey end = drain();
  // The second g finds the first one's tile in the cache and is not decoded.
  EXPECT_EQ(decoder.calls(), (Keys{g, a, b, c, end}));
}

TEST_F(LoaderFixture, CachedKeyIsNotQueuedAndBecomesMostRecent) {
  TileCache small(32);  // room for two 16-byte tiles
  const CacheKey a = keyOf(1), b = keyOf(2), c = keyOf(3);
  auto tile = [](std::uint8_t fill) {
    auto t = std::make_shared<OrvelleCore::CachedTile>();
    t->pixels.assign(16, fill);
    t->width = t->height = 2;
    return t;
  };
  small.put(a, tile(1));
  small.put(b, tile(2));
  loader = std::make_unique<TileLoader>(small, decoder.fn());
  loader->request(a);  // a hit: nothing queued, a becomes the most recent
  loader->request(c);
  const CacheKey end = drain();
  EXPECT_EQ(decoder.calls(), (Keys{c, end}));
  EXPECT_NE(loader->lookup(a), nullptr);
  EXPECT_EQ(loader->lookup(b), nullptr);  // evicted by c, as the least recently used
  EXPECT_NE(loader->lookup(c), nullptr);
  loader.reset();  // stops the worker before `small` goes
}

TEST_F(LoaderFixture, NewGenerationDropsQueuedRequestsAndKeepsDecodeInProgress) {
  const CacheKey g = keyOf(0), a = keyOf(1), b = keyOf(2), c = keyOf(3);
  decoder.hold(g);
  start();
  loader->request(g);
  decoder.waitForCall(g);
  loader->request(a);
  loader->request(b);
  loader->beginGeneration(1);
  loader->request(c);
  loader->request(a);  // asked again in the new generation
  decoder.letGo(g);
  const CacheKey end = drain();
  EXPECT_EQ(decoder.calls(), (Keys{g, c, a, end}));
  EXPECT_NE(loader->lookup(g), nullptr);  // finished for an old view, still cached
  EXPECT_EQ(loader->lookup(b), nullptr);
  EXPECT_FALSE(loader->takeFailure(b));
}

// A key asked for again in a new generation while its decode for the old one
// runs: it is queued again, and decoded again only if the first decode failed.
struct RequeueCase {
  const char* name;
  std::deque<Outcome> outcomes;  // of the decodes of the key, in turn
  int decodes;
  bool cached;
  bool failureReported;
};
void PrintTo(const RequeueCase& c, std::ostream* os) { *os << c.name; }

class RequeuedDuringDecode : public LoaderFixture, public testing::WithParamInterface<RequeueCase> {};

TEST_P(RequeuedDuringDecode, DecodesAgainOnlyWhenNeeded) {
  const RequeueCase& c = GetParam();
  const CacheKey k = keyOf(5);
  decoder.script(k, c.outcomes);
  decoder.hold(k);
  start();
  loader->request(k);
  decoder.waitForCall(k);
  loader->beginGeneration(7);
  loader->request(k);
  decoder.letGo(k);
  drain();
  EXPECT_EQ(decoder.callsOf(k), c.decodes);
  EXPECT_EQ(loader->lookup(k) != nullptr, c.cached);
  EXPECT_EQ(loader->takeFailure(k), c.failureReported);
  EXPECT_FALSE(loader->takeFailure(k));
}

INSTANTIATE_TEST_SUITE_P(
    Loader, RequeuedDuringDecode,
    testing::Values(RequeueCase{"firstSucceeds", {Outcome::Tile}, 1, true, false},
                    // The old generation's failure is forgotten; the new one's is reported.
                    RequeueCase{"bothFail", {Outcome::Null}, 2, false, true},
                    RequeueCase{"firstFailsSecondSucceeds", {Outcome::Null, Outcome::Tile}, 2, true, false}),
    [](const testing::TestParamInfo<RequeueCase>& info) { return info.param.name; });

struct FailureCase {
  const char* name;
  Outcome outcome;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedDecode : public LoaderFixture, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedDecode, IsReportedOnceAndWorkerGoesOn) {
  const CacheKey bad = keyOf(1), good = keyOf(2);
  decoder.script(bad, {GetParam().outcome});
  start();
  loader->request(bad);
  loader->request(good);
  drain();
  EXPECT_EQ(loader->lookup(bad), nullptr);
  EXPECT_TRUE(loader->takeFailure(bad));
  EXPECT_FALSE(loader->takeFailure(bad));
  EXPECT_NE(loader->lookup(good), nullptr);
  EXPECT_FALSE(loader->takeFailure(good));
  // A failed key may be asked for again, and fails again.
  loader->request(bad);
  drain();
  EXPECT_EQ(decoder.callsOf(bad), 2);
  EXPECT_TRUE(loader->takeFailure(bad));
}

INSTANTIATE_TEST_SUITE_P(Loader, FailedDecode,
                         testing::Values(FailureCase{"nullBuffer", Outcome::Null},
                                         FailureCase{"throwsRuntimeError", Outcome::Throw},
                                         FailureCase{"throwsNonStandard", Outcome::ThrowOther},
                                         // Tiles that could never be composed are failures, not successes.
                                         FailureCase{"emptyBuffer", Outcome::EmptyBuffer},
                                         FailureCase{"fewerBytesThanReported", Outcome::ShortBuffer}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(LoaderFixture, NewGenerationForgetsUncollectedFailures) {
  const CacheKey k = keyOf(1);
  decoder.script(k, {Outcome::Null});
  start();
  loader->request(k);
  drain();
  loader->beginGeneration(1);
  EXPECT_FALSE(loader->takeFailure(k));
}

TEST_F(LoaderFixture, FailureFinishingAfterNewGenerationIsNotRecorded) {
  const CacheKey k = keyOf(1);
  decoder.script(k, {Outcome::Throw});
  decoder.hold(k);
  start();
  loader->request(k);
  decoder.waitForCall(k);
  loader->beginGeneration(1);
  decoder.letGo(k);
  drain();
  EXPECT_FALSE(loader->takeFailure(k));
  EXPECT_EQ(loader->lookup(k), nullptr);
}

TEST(Loader, EmptyDecodeFunctionFailsEveryRequestAndKeepsRunning) {
  TileCache cache(1 << 20);
  TileLoader loader(cache, TileDecodeFn{});
  for (int round = 0; round < 2; ++round) {
    for (int x = 1; x <= 3; ++x) loader.request(keyOf(x));
    // First in, first out: once the last has failed, so have the others.
    ASSERT_TRUE(eventually([&] { return loader.takeFailure(keyOf(3)); }));
    EXPECT_TRUE(loader.takeFailure(keyOf(1)));
    EXPECT_TRUE(loader.takeFailure(keyOf(2)));
    EXPECT_EQ(loader.lookup(keyOf(1)), nullptr);
  }
}

// The kernel's view of a thread: true while it waits in a futex, which is
// where pthread_join leaves the destroying thread.
bool blockedInFutex(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return (in >> number) && number == SYS_futex;
}

TEST_F(LoaderFixture, DestructionWithFullQueueWaitsForOnlyTheDecodeInProgress) {
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "needs /proc/self/task/*/syscall";
  const CacheKey first = keyOf(0);
  decoder.hold(first);
  start();
  loader->request(first);
  decoder.waitForCall(first);
  for (int x = 1; x <= 200; ++x) loader->request(keyOf(x));

  std::atomic<pid_t> destroyer{0};
  std::thread destroying([&] {
    destroyer = static_cast<pid_t>(syscall(SYS_gettid));
    loader.reset();
  });
  // Let the decode finish only once the destructor has set its stop flag and
  // waits for the worker, so that the worker's next look sees the flag.
  ASSERT_TRUE(eventually([&] { return destroyer != 0 && blockedInFutex(destroyer); }));
  decoder.letGo(first);
  destroying.join();
  EXPECT_EQ(decoder.calls(), (Keys{first}));
  EXPECT_NE(cache.get(first), nullptr);  // the decode in progress was stored
}

}  // namespace
