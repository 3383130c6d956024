// Two readers of one file decode in parallel threads and get exactly what one
// reader gets alone.
#include "lti_test_support.h"

#include <thread>

namespace ltitest {
namespace {

struct SceneCase {
  double col, row, w, h, mag;  // the scene
};

const SceneCase kScenes[] = {
    {0, 0, 512, 512, 1.0},      {700, 900, 300, 200, 1.0}, {100, 50, 400, 300, 0.5}, {0, 0, 256, 256, 0.125},
    {33.3, 70.7, 250, 180, 0.3}, {10, 10, 100, 60, 0.05},   {500, 500, 700, 400, 0.75},
};

TEST(ParallelReads, TwoReadersOfOneFileMatchASingleReader) {
  testsupport::TempDir dir;
  sidfile::ImageSpec spec;
  spec.width = 2048;
  spec.height = 1536;
  spec.bands = 3;
  std::string error;
  ASSERT_TRUE(sidfile::writeStoredPattern(dir.file("s.sid"), spec, "rings", &error)) << error;

  std::vector<Planes> expected;
  {
    ReaderPtr alone = openOk(dir.file("s.sid"));
    ASSERT_TRUE(alone);
    for (const SceneCase& s : kScenes) {
      expected.push_back(readScene(*alone, s.col, s.row, s.w, s.h, s.mag));
      ASSERT_EQ(expected.back().status, 0u);
    }
  }

  ReaderPtr readers[2] = {openOk(dir.file("s.sid")), openOk(dir.file("s.sid"))};
  ASSERT_TRUE(readers[0] && readers[1]);
  constexpr int kRounds = 6;
  int mismatches[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // The two threads walk the scenes in opposite orders so that different levels overlap.
        for (size_t n = 0; n < std::size(kScenes); ++n) {
          const size_t i = t == 0 ? n : std::size(kScenes) - 1 - n;
          const SceneCase& s = kScenes[i];
          const Planes got = readScene(*readers[t], s.col, s.row, s.w, s.h, s.mag);
          if (got.status != 0 || got.bands != expected[i].bands) ++mismatches[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches[0], 0);
  EXPECT_EQ(mismatches[1], 0);
}

}  // namespace
}  // namespace ltitest
