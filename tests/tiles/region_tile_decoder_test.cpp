// The renderer's decode function against a real .sid file: the key's region at
// the key's magnification, read under the image's mutex.
#include "tiles/region_tile_decoder.h"

#include "arx/arx_test_hooks.h"
#include "image/mrsid_image.h"
#include "scripted_decoder.h"
#include "sidfile/sid_writer.h"
#include "temp_dir.h"
#include "tiles/tile_loader.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using OrvelleCore::CacheKey;
using tiletest::eventually;

constexpr int kWidth = 64, kHeight = 32;

// Sample of band b at (x, y) of the test image.
std::uint8_t sampleAt(int x, int y, int b) { return static_cast<std::uint8_t>(x * 3 + y * 7 + b * 60); }

class RegionTileDecoder : public testing::Test {
 protected:
  void SetUp() override {
    arx_test::setCommandLineEcho(false);  // failed reads print to the command line
    sidfile::ImageSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.bands = 3;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int b = 0; b < 3; ++b) pixels.push_back(sampleAt(x, y, b));
    std::string error;
    ASSERT_TRUE(sidfile::writeStored(dir.file("t.sid"), spec, pixels.data(), &error)) << error;
    ASSERT_TRUE(image.open(dir.wfile("t.sid")));
  }

  // The mutex is free again after a decode, whatever its outcome.
  bool mutexFree() {
    if (!image.m_mutex.try_lock()) return false;
    image.m_mutex.unlock();
    return true;
  }

  testsupport::TempDir dir;
  MrSIDImage image;
};

TEST_F(RegionTileDecoder, FullResolutionKeyGivesItsSourcePixels) {
  std::uint64_t bytes = 0;
  std::int32_t w = -7, h = -7;
  const auto pixels = decodeRegionTile(image, CacheKey{1.0, 5, 3, 7, 4}, bytes, w, h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_TRUE(mutexFree());
  ASSERT_EQ(w, 7);
  ASSERT_EQ(h, 4);
  ASSERT_EQ(bytes, 7u * 4u * 4u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) {
      const std::uint8_t* p = pixels.get() + (y * 7 + x) * 4;
      EXPECT_EQ(p[0], sampleAt(5 + x, 3 + y, 0));
      EXPECT_EQ(p[1], sampleAt(5 + x, 3 + y, 1));
      EXPECT_EQ(p[2], sampleAt(5 + x, 3 + y, 2));
      EXPECT_EQ(p[3], 255);
    }
}

TEST_F(RegionTileDecoder, ReducedKeysDecodeAtTheirMagnification) {
  struct Case {
    CacheKey key;
    std::int32_t width, height;
  } cases[] = {
      {{0.25, 8, 4, 40, 24}, 10, 6},
      {{0.5, 0, 0, kWidth, kHeight}, 32, 16},
      // The requested 1 x 1 output would fit at 1/2; the key asks for 1/4.
      {{0.25, 0, 0, 2, 2}, 1, 1},
  };
  for (const Case& c : cases) {
    const CacheKey& k = c.key;
    std::uint64_t bytes = 0;
    std::int32_t w = 0, h = 0;
    const auto pixels = decodeRegionTile(image, k, bytes, w, h);
    ASSERT_NE(pixels, nullptr) << k.mag << " " << k.width;
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    // Each decoded pixel is the mean of the source pixels it covers: this
    // image keeps no reduced level, so reductions are made by area averaging.
    const std::int32_t step = static_cast<std::int32_t>(1 / k.mag);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        for (int band = 0; band < 3; ++band) {
          int sum = 0, count = 0;
          for (std::int32_t sy = (k.y / step + y) * step; sy < std::min(kHeight, (k.y / step + y + 1) * step); ++sy)
            for (std::int32_t sx = (k.x / step + x) * step; sx < std::min(kWidth, (k.x / step + x + 1) * step);
                 ++sx, ++count)
              sum += sampleAt(sx, sy, band);
          ASSERT_EQ(pixels[(static_cast<size_t>(y) * w + x) * 4 + band], (sum + count / 2) / count)
              << k.mag << " " << k.width << " at " << x << "," << y;
        }
  }
}

TEST_F(RegionTileDecoder, FailedReadLeavesSizesAndReleasesMutex) {
  std::uint64_t bytes = 0;
  std::int32_t w = -7, h = -7;
  EXPECT_EQ(decodeRegionTile(image, CacheKey{1.0, kWidth, 0, 4, 4}, bytes, w, h), nullptr);  // starts past the edge
  EXPECT_EQ(w, -7);
  EXPECT_EQ(h, -7);
  EXPECT_TRUE(mutexFree());

  image.close();
  EXPECT_THROW(decodeRegionTile(image, CacheKey{1.0, 0, 0, 4, 4}, bytes, w, h), std::runtime_error);
  EXPECT_EQ(w, -7);
  EXPECT_TRUE(mutexFree());
}

bool blockedInFutex(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return (in >> number) && number == SYS_futex;
}

TEST_F(RegionTileDecoder, WaitsForOtherUsersOfTheImage) {
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "needs /proc/self/task/*/syscall";
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  std::unique_ptr<std::uint8_t[]> pixels;
  image.m_mutex.lock();  // another reader of the image, e.g. a plot thread
  std::thread decoding([&] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    std::uint64_t bytes = 0;
    std::int32_t w = 0, h = 0;
    pixels = decodeRegionTile(image, CacheKey{1.0, 0, 0, 8, 8}, bytes, w, h);
    done = true;
  });
  ASSERT_TRUE(eventually([&] { return done || (tid != 0 && blockedInFutex(tid)); }));
  EXPECT_FALSE(done) << "decoded while another user held the image";
  image.m_mutex.unlock();
  decoding.join();
  EXPECT_NE(pixels, nullptr);
}

TEST_F(RegionTileDecoder, FeedsALoaderThroughItsWorker) {
  TileCache cache(1 << 20);
  TileLoader loader(cache, regionTileDecoder(image));
  const CacheKey good{0.5, 0, 0, 64, 32};
  const CacheKey outside{1.0, 0, kHeight + 5, 8, 8};
  loader.request(good);
  loader.request(outside);
  // First in, first out: once the second has failed, the first is done.
  ASSERT_TRUE(eventually([&] { return loader.takeFailure(outside); }));
  const auto tile = loader.lookup(good);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->width, 32);
  EXPECT_EQ(tile->height, 16);
  EXPECT_EQ(tile->pixels.size(), 32u * 16u * 4u);
}

}  // namespace
