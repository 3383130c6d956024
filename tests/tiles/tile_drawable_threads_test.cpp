// The drawable's pictures replaced on one thread while the host draws them
// on another: every drawn picture is whole and alive while drawn.
#include "arx/arx.h"
#include "arx/host_transients.h"
#include "tile_fixtures.h"
#include "tiles/tile_drawable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(TileDrawableThreads, PicturesSwappedWhileTheHostDrawsStayWholeWhileDrawn) {
  OrvelleTileDrawable drawable;
  drawable.setOverviewTile(tilefix::tile(1, 1, {1, 1, 1, 1}, 0, {0, 0, 0}));
  std::atomic<bool> done{false};
  // A picture k x k pixels has every byte equal to k: a torn or freed one shows.
  std::thread renderer([&] {
    for (int round = 0; round < 3000; ++round) {
      auto k = static_cast<std::uint8_t>(1 + round % 8);
      drawable.setDetailTile(tilefix::tile(k, k, {k, k, k, k}, round % 2 == 0 ? 0 : 30, {10, 0, 0}));
      if (round % 5 == 0) drawable.setOverviewTile(tilefix::tile(k, k, {k, k, k, k}, 0, {0, 0, 0}));
    }
    done = true;
  });
  int draws = 0, bad = 0;
  while (!done || draws == 0) {
    arx_host::drawDrawable(&drawable, 2, [&](const arx_host::DrawnPicture& picture) {
      const AcGiImageBGRA32& image = *picture.image;
      const unsigned k = image.width();
      if (image.height() != k) ++bad;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.image());
      for (unsigned i = 0; i < k * k * 4; ++i)
        if (bytes[i] != k) ++bad;
    });
    ++draws;
  }
  renderer.join();
  EXPECT_EQ(bad, 0) << "pictures torn or freed while drawn, over " << draws << " draws";
}

}  // namespace
