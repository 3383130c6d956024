// Further readers of an image's file: opened while the others are busy, up
// to the pool's bound, counted against its cache's budget, and given up to
// another image when idle.
#include "tiles/image_readers.h"

#include "image/mrsid_image.h"
#include "sid_fixture.h"
#include "temp_dir.h"
#include "tiles/decode_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Three images on a pool of two view threads: room for two extra readers.
class ImageReadersTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      images.push_back(std::make_unique<MrSIDImage>());
      // Built step by step: GCC's overlap check misreads "i" + ... + ".sid".
      std::string name = "i";
      name += std::to_string(i);
      name += ".sid";
      ASSERT_TRUE(images.back()->open(testsupport::writePatternSid(dir, name, 64, 64, 3)));
      readers.push_back(std::make_unique<ImageReaders>(*images.back(), pool, pool.viewThreadCount()));
    }
  }
  void TearDown() override { readers.clear(); }

  // Members are destroyed in reverse order, so the readers go before the images and pool they were
  // built on, and the directory goes last.
  testsupport::TempDir dir;
  DecodePool pool{std::uint64_t{256} << 20, 1, 2};
  std::vector<std::unique_ptr<MrSIDImage>> images;
  std::vector<std::unique_ptr<ImageReaders>> readers;
};

TEST_F(ImageReadersTest, AFurtherReaderOpensOnlyWhileTheImageIsBusy) {
  {
    const ImageReaders::Lease own = readers[0]->acquire();
    ASSERT_TRUE(own);
    EXPECT_EQ(&own.image(), images[0].get()) << "the image's own reader first";
    EXPECT_EQ(readers[0]->extraCount(), 0u);
    // Asked for while `own` is still held, which is what forces a second reader.
    const ImageReaders::Lease further = readers[0]->acquire();
    ASSERT_TRUE(further);
    EXPECT_NE(&further.image(), images[0].get());
    EXPECT_EQ(further.image().m_path, images[0]->m_path);
    EXPECT_EQ(pool.extraReaders(), 1u);
  }
  // Both leases ended with the block above, so the image's own reader is free again and the extra
  // one stays open, idle.
  const ImageReaders::Lease again = readers[0]->acquire();
  EXPECT_EQ(&again.image(), images[0].get());
  EXPECT_EQ(readers[0]->extraCount(), 1u) << "kept for a while";
}

TEST_F(ImageReadersTest, AtTheBoundAnIdleReaderOfAnotherImageGivesWay) {
  // Each round's leases end with it, leaving one idle extra reader per image: two, the bound.
  for (int i = 0; i < 2; ++i) {
    const ImageReaders::Lease own = readers[i]->acquire();
    const ImageReaders::Lease further = readers[i]->acquire();
    ASSERT_TRUE(further);
    EXPECT_NE(&further.image(), images[i].get());
  }
  EXPECT_EQ(pool.extraReaders(), 2u);
  const ImageReaders::Lease own = readers[2]->acquire();
  const ImageReaders::Lease further = readers[2]->acquire();
  ASSERT_TRUE(further);
  EXPECT_NE(&further.image(), images[2].get());
  EXPECT_EQ(pool.extraReaders(), 2u) << "never more than the bound";
  // One of the two idle readers was closed for the third image, 2 - 1 + 1 = 2; the sum leaves open
  // which.
  EXPECT_EQ(readers[0]->extraCount() + readers[1]->extraCount(), 1u);
  EXPECT_EQ(readers[2]->extraCount(), 1u);
}

TEST_F(ImageReadersTest, ExtraReadersCountAgainstTheCacheAndGiveItBackWhenClosed) {
  {
    const ImageReaders::Lease own = readers[0]->acquire();
    const ImageReaders::Lease further = readers[0]->acquire();
  }
  // Idle by now, the one extra reader still counts; the image's own adds nothing.
  EXPECT_EQ(pool.reservedBytes(), DecodePool::kReaderBytes);
  readers[0].reset();
  EXPECT_EQ(pool.extraReaders(), 0u);
  EXPECT_EQ(pool.reservedBytes(), 0u);
}

}  // namespace
