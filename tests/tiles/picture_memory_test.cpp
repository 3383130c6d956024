// The buffers of composed pictures kept for the next pictures: which buffer
// a picture takes again, the bound on what is kept and the oldest going
// first, keeping turned off at unload, pictures through the shared memory,
// and threads taking and giving back at once.
#include "tiles/composed_pixels.h"
#include "tiles/picture_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct FitCase {
  const char* name;
  std::size_t given;  // the buffer given back, bytes
  std::size_t asked;  // what the next picture asks for
  bool taken;         // whether it takes that buffer again
};

class PictureMemoryFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PictureMemoryFit, APictureTakesAKeptBufferOfItsSizeOrAtMostAQuarterMore) {
  const FitCase& c = GetParam();
  PictureMemory memory(32 * kMiB);
  void* const given = memory.take(c.given);
  memory.give(given);
  EXPECT_EQ(memory.keptBytes(), c.given);
  void* const taken = memory.take(c.asked);
  EXPECT_EQ(taken == given, c.taken);
  EXPECT_EQ(memory.keptBytes(), c.taken ? 0 : c.given);
  memory.give(taken);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureMemoryFit,
    ::testing::Values(FitCase{"TheSame", 4 * kMiB, 4 * kMiB, true},
                      FitCase{"AQuarterLess", 5 * kMiB, 4 * kMiB, true},
                      FitCase{"MoreThanAQuarterLess", 5 * kMiB, 4 * kMiB - 4, false},
                      FitCase{"OneByteMore", 4 * kMiB, 4 * kMiB + 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureMemory, KeepsWithinItsBoundTheOldestGoingFirst) {
  PictureMemory memory(32 * kMiB);
  std::vector<void*> buffers;
  for (int i = 0; i < 3; ++i) buffers.push_back(memory.take(12 * kMiB));
  for (void* buffer : buffers) memory.give(buffer);
  EXPECT_EQ(memory.keptBytes(), 24 * kMiB) << "the third would pass the bound: the first went";
  void* const a = memory.take(12 * kMiB);
  void* const b = memory.take(12 * kMiB);
  EXPECT_NE(a, buffers[0]);
  EXPECT_NE(b, buffers[0]);
  EXPECT_NE(a, b);
  EXPECT_EQ(memory.keptBytes(), 0u);

  void* const huge = memory.take(40 * kMiB);
  memory.give(huge);
  EXPECT_EQ(memory.keptBytes(), 0u) << "a buffer larger than the bound is not kept";
  memory.give(a);
  memory.give(b);
}

TEST(PictureMemory, TurnedOffItFreesWhatItKeepsAndKeepsNothingUntilOnAgain) {
  PictureMemory memory(32 * kMiB);
  memory.give(memory.take(2 * kMiB));
  memory.setKeeping(false);
  EXPECT_EQ(memory.keptBytes(), 0u);
  memory.give(memory.take(2 * kMiB));
  EXPECT_EQ(memory.keptBytes(), 0u);
  memory.setKeeping(true);
  memory.give(memory.take(2 * kMiB));
  EXPECT_EQ(memory.keptBytes(), 2 * kMiB);
}

TEST(PictureMemory, ALargePictureTakesTheBufferOfOneThatWentASmallOneTheHeaps) {
  PictureMemory::shared().setKeeping(false);  // nothing kept by earlier tests
  PictureMemory::shared().setKeeping(true);
  const std::uint8_t* first = nullptr;
  {
    ComposedPixels picture(1563 * 1563 * 4);
    picture.back() = 9;
    first = picture.data();
  }
  EXPECT_EQ(PictureMemory::shared().keptBytes(), 1563u * 1563 * 4);
  ComposedPixels next(1563 * 1560 * 4);
  EXPECT_EQ(next.data(), first);
  EXPECT_EQ(PictureMemory::shared().keptBytes(), 0u);
  { ComposedPixels small(100 * 100 * 4); }
  EXPECT_EQ(PictureMemory::shared().keptBytes(), 0u);
}

// Threads of plots and the main thread compose at once.
TEST(PictureMemory, ThreadsTakeAndGiveBackAtOnceWithinTheBound) {
  PictureMemory memory(8 * kMiB);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&memory, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int i = 0; i < 200; ++i) {
        const std::size_t bytes = kMiB + random() % (2 * kMiB);
        auto* const buffer = static_cast<unsigned char*>(memory.take(bytes));
        buffer[0] = buffer[bytes - 1] = static_cast<unsigned char>(i);
        memory.give(buffer);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(memory.keptBytes(), 8 * kMiB);
}

}  // namespace
