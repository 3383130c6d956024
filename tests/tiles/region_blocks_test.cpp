// Regions copied together from blocks of their level, against the decode of
// the whole region, on real .sid files: byte for byte at every level, the
// levels the decoder keeps and those reduced beyond its coarsest, inside the
// image and at its edges. Then the loader that keeps the blocks: a pan
// decodes only the blocks it has not decoded, a failed block fails its
// region, and two images never share a block. And the loader that decodes a
// view's region in pieces on several threads through several readers of the
// file: the same bytes as one decode on one thread, and a fault in any of
// its readers shuts the file once for all.
#include "tiles/region_blocks.h"

#include "arx/arx_test_hooks.h"
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include "scripted_decoder.h"
#include "sid_fixture.h"
#include "temp_dir.h"
#include "image/decoder_call.h"
#include "tiles/decode_pool.h"
#include "tiles/image_readers.h"
#include "tiles/region_tile_decoder.h"
#include "tiles/tile_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace OrvelleCore {
// Keys in failure messages as {mag, x, y, width, height}.
void PrintTo(const CacheKey& key, std::ostream* out) {
  *out << "{" << key.mag << ", " << key.x << ", " << key.y << ", " << key.width << ", " << key.height << "}";
}
}  // namespace OrvelleCore

namespace {

using OrvelleCore::CachedTile;
using OrvelleCore::CacheKey;
using tiletest::eventually;

// Odd sides, so that every level ends in a partial block and a partial pixel.
constexpr int kW = 1001, kH = 701;
constexpr std::int32_t kSide = 64;  // small blocks: many of them in a small image

// Every sample different from its neighbours: a pixel copied from the wrong
// place shows.
std::uint8_t noiseAt(int x, int y, int band, unsigned seed) {
  std::uint32_t z = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u ^
                    static_cast<std::uint32_t>(band) * 0xC2B2AE3Du ^ seed;
  z ^= z >> 15;
  z *= 0x2C1B3C6Du;
  z ^= z >> 12;
  return static_cast<std::uint8_t>(z);
}

std::wstring writeNoiseSid(const testsupport::TempDir& dir, const std::string& name, unsigned seed) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(kW) * kH * 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int b = 0; b < 3; ++b) pixels.push_back(noiseAt(x, y, b, seed));
  return testsupport::writeSid(dir, name, testsupport::spec8(kW, kH, 3), pixels.data());
}

std::shared_ptr<const CachedTile> decodeWhole(MrSIDImage& image, const CacheKey& key) {
  std::uint64_t bytes = 0;
  std::int32_t w = 0, h = 0;
  const auto pixels = decodeRegionTile(image, key, bytes, w, h);
  if (!pixels) return {};
  auto tile = std::make_shared<CachedTile>();
  tile->pixels.assign(pixels.get(), pixels.get() + bytes);
  tile->width = w;
  tile->height = h;
  return tile;
}

class ImageFixture : public testing::Test {
 protected:
  void SetUp() override {
    arx_test::setCommandLineEcho(false);  // failed reads print to the command line
    ASSERT_TRUE(image.open(writeNoiseSid(dir, "n.sid", 1)));
  }

  testsupport::TempDir dir;
  MrSIDImage image;
  const BlockGrid grid{kSide, kW, kH};
};

// A region as a fraction of the image, so that one table serves every level.
struct RegionCase {
  const char* name;
  double x0, y0, x1, y1;  // fractions of the width and height
};

const RegionCase kRegions[] = {
    {"Interior", 0.23, 0.31, 0.61, 0.77},
    {"TopLeftCorner", 0.0, 0.0, 0.2, 0.15},
    {"RightAndBottomEdges", 0.7, 0.8, 1.0, 1.0},
    {"WholeImage", 0.0, 0.0, 1.0, 1.0},
    {"WithinOneBlock", 0.5, 0.5, 0.51, 0.51},
    {"ThinStripAlongTheBottom", 0.0, 0.995, 1.0, 1.0},
};

// Full resolution, the levels the decoder keeps, and levels it does not
// keep, made by reduction (its coarsest level is a few hundred pixels).
const double kMags[] = {1.0, 0.5, 0.25, 0.125, 1.0 / 16, 1.0 / 64, 1.0 / 1024};

class BlockAssembly : public ImageFixture, public testing::WithParamInterface<std::tuple<double, RegionCase>> {};

// Each block's part is itself grown from a part held before (a middle third
// of what is needed) and the four bands around that, as a later pan grows it;
// and each part cut out of the whole decode is that part's own decode.
TEST_P(BlockAssembly, GivesTheWholeDecodeByteForByte) {
  const double mag = std::get<0>(GetParam());
  const RegionCase& r = std::get<1>(GetParam());
  const auto x = static_cast<std::int32_t>(r.x0 * kW), y = static_cast<std::int32_t>(r.y0 * kH);
  const CacheKey region{mag, x, y, static_cast<std::int32_t>(r.x1 * kW) - x, static_cast<std::int32_t>(r.y1 * kH) - y};

  const std::vector<BlockNeed> needs = regionBlocks(region, grid);
  ASSERT_FALSE(needs.empty());
  std::vector<PlacedPart> parts;
  for (const BlockNeed& need : needs) {
    const LevelRect& n = need.needed;
    const std::int64_t w = n.x1 - n.x0, h = n.y1 - n.y0;
    const LevelRect held{n.x0 + w / 3, n.y0 + h / 3, std::max(n.x0 + w / 3 + 1, n.x0 + 2 * w / 3),
                         std::max(n.y0 + h / 3 + 1, n.y0 + 2 * h / 3)};
    std::vector<PlacedPart> pieces{{held, decodeWhole(image, keyOfLevelRect(held, mag, grid))}};
    const LevelRect grown = grownPart(held, n, levelRectOf(need.block, grid));
    ASSERT_TRUE(grown.contains(n));
    for (const LevelRect& band : bandsAround(held, grown))
      pieces.emplace_back(band, decodeWhole(image, keyOfLevelRect(band, mag, grid)));
    parts.emplace_back(grown, pasteParts(grown, pieces));
    ASSERT_NE(parts.back().second, nullptr) << "block " << testing::PrintToString(need.block);
  }
  const auto assembled = pasteParts(levelRectOf(region, grid), parts);
  const auto whole = decodeWhole(image, region);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(assembled, nullptr);
  EXPECT_EQ(assembled->width, whole->width);
  EXPECT_EQ(assembled->height, whole->height);
  EXPECT_TRUE(assembled->pixels == whole->pixels);

  // The other way, as a region nothing of which was held: each block's part
  // cut out of the whole decode is the part as decoded alone.
  for (const BlockNeed& need : needs) {
    const auto cut = cutPart(*whole, levelRectOf(region, grid), need.needed);
    const auto alone = decodeWhole(image, keyOfLevelRect(need.needed, mag, grid));
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_TRUE(cut->pixels == alone->pixels) << "block " << testing::PrintToString(need.block);
  }
}

INSTANTIATE_TEST_SUITE_P(
    LevelsAndRegions, BlockAssembly, testing::Combine(testing::ValuesIn(kMags), testing::ValuesIn(kRegions)),
    [](const testing::TestParamInfo<std::tuple<double, RegionCase>>& info) {
      return "OneIn" + std::to_string(static_cast<int>(1 / std::get<0>(info.param))) + "_" +
             std::get<1>(info.param).name;
    });

TEST(RegionBlocks, AreTheLevelsOwnSquaresEndingAtTheImageEdge) {
  const BlockGrid grid{kSide, kW, kH};
  // At 1/2, level pixels 0..500 by 0..350: blocks of 128 source pixels.
  const std::vector<BlockNeed> needs = regionBlocks(CacheKey{0.5, 100, 140, 60, 60}, grid);
  ASSERT_EQ(needs.size(), 2u);
  EXPECT_EQ(needs[0].block, (CacheKey{0.5, 0, 128, 128, 128}));
  EXPECT_EQ(needs[1].block, (CacheKey{0.5, 128, 128, 128, 128}));
  EXPECT_EQ(needs[0].needed, (LevelRect{50, 70, 64, 100}));
  EXPECT_EQ(needs[1].needed, (LevelRect{64, 70, 80, 100}));
  // The last block of a row and of a column ends at the image's edge.
  const std::vector<BlockNeed> edge = regionBlocks(CacheKey{0.5, 1000, 700, 1, 1}, grid);
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0].block, (CacheKey{0.5, 896, 640, kW - 896, kH - 640}));
  EXPECT_EQ(edge[0].needed, (LevelRect{500, 350, 501, 351}));
  // A magnification between powers of two: the level below it, as the region's own decode takes.
  EXPECT_EQ(regionBlocks(CacheKey{0.3, 0, 0, 10, 10}, grid).front().block.mag, 0.25);
}

TEST(RegionBlocks, NoneForARegionMissingTheImageOrAGridThatCutsNothing) {
  EXPECT_TRUE(regionBlocks(CacheKey{1.0, kW, 0, 10, 10}, BlockGrid{kSide, kW, kH}).empty());
  EXPECT_TRUE(regionBlocks(CacheKey{1.0, 0, 0, 0, 10}, BlockGrid{kSide, kW, kH}).empty());
  EXPECT_TRUE(regionBlocks(CacheKey{1.0, 0, 0, 10, 10}, BlockGrid{0, kW, kH}).empty());
}

// Parts that do not make the target: one missing, one not of its
// rectangle's size (a decoder that cut otherwise), or a gap between them.
// Pieced together they would make a wrong picture.
struct WrongParts {
  const char* name;
  int drop;         // index of a part left out (null), or -1
  int narrowerBy;   // columns taken off the first part's pixels
  bool lastLeftOut; // the list lacks its last part: a gap
};

class PastingRefuses : public testing::TestWithParam<WrongParts> {};

TEST_P(PastingRefuses, PartsThatDoNotMakeTheTarget) {
  const LevelRect target{10, 20, 40, 30};
  std::vector<PlacedPart> parts;
  for (std::int64_t x0 : {0, 16, 32}) {  // three columns of 16 across the target
    const LevelRect at{x0, 16, x0 + 16, 32};
    auto part = std::make_shared<CachedTile>();
    part->width = 16;
    part->height = 16;
    part->pixels.assign(16 * 16 * 4, static_cast<std::uint8_t>(x0));
    parts.emplace_back(at, part);
  }
  const auto whole = pasteParts(target, parts);
  ASSERT_NE(whole, nullptr);  // as decoded, they make it
  EXPECT_EQ(whole->pixels[0], 0);
  EXPECT_EQ(whole->pixels[(30 - 10) * 4], 16);  // column 30 comes from the part at 16

  const WrongParts& wrong = GetParam();
  if (wrong.drop >= 0) parts[static_cast<std::size_t>(wrong.drop)].second.reset();
  if (wrong.narrowerBy > 0) {
    auto narrow = std::make_shared<CachedTile>(*parts[0].second);
    narrow->width -= wrong.narrowerBy;
    narrow->pixels.resize(static_cast<std::size_t>(narrow->width) * narrow->height * 4);
    parts[0].second = narrow;
  }
  if (wrong.lastLeftOut) parts.pop_back();
  EXPECT_EQ(pasteParts(target, parts), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, PastingRefuses,
                         testing::Values(WrongParts{"MissingPart", 1, 0, false},
                                         WrongParts{"NarrowerPart", -1, 3, false},
                                         WrongParts{"GapAtTheRight", -1, 0, true}),
                         [](const testing::TestParamInfo<WrongParts>& info) { return info.param.name; });

TEST(CuttingAPart, RefusesAPartOutsideTheSourceOrASourceNotOfItsSize) {
  CachedTile source;
  source.width = 20;
  source.height = 10;
  source.pixels.assign(20 * 10 * 4, 7);
  const LevelRect at{100, 50, 120, 60};
  EXPECT_NE(cutPart(source, at, {105, 52, 110, 60}), nullptr);
  EXPECT_EQ(cutPart(source, at, {95, 52, 110, 60}), nullptr) << "starts left of the source";
  EXPECT_EQ(cutPart(source, at, {105, 52, 121, 60}), nullptr) << "ends right of it";
  EXPECT_EQ(cutPart(source, at, {105, 52, 105, 60}), nullptr) << "empty";
  EXPECT_EQ(cutPart(source, {100, 50, 121, 60}, {105, 52, 110, 60}), nullptr) << "the source is narrower than its place";
}

// The loader with a block grid, on a pool of one thread whose decodes the
// test records (and may fail).
class BlockLoader : public ImageFixture {
 protected:
  void SetUp() override {
    ImageFixture::SetUp();
    const TileDecodeFn decode = regionTileDecoder(image);
    loader = std::make_unique<TileLoader>(
        pool,
        [this, decode](const CacheKey& key, std::uint64_t& bytes, std::int32_t& w, std::int32_t& h) {
          {
            std::lock_guard<std::mutex> lock(decodedMutex);
            decoded.push_back(key);
            if (failing.count(key.x) != 0) return std::unique_ptr<std::uint8_t[]>();
          }
          while (key == heldKey && !released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return decode(key, bytes, w, h);
        },
        grid);
  }
  void TearDown() override {
    released = true;
    loader.reset();
  }

  // Requests `region` and waits for its tile or its failure.
  std::shared_ptr<const CachedTile> load(const CacheKey& region) {
    loader->requestRegion(region);
    std::shared_ptr<const CachedTile> tile;
    EXPECT_TRUE(eventually([&] { return (tile = loader->lookup(region)) != nullptr || loader->takeFailure(region); }));
    return tile;
  }
  void setFailing(std::set<std::int32_t> columns) {
    std::lock_guard<std::mutex> lock(decodedMutex);
    failing = std::move(columns);
  }
  static std::int64_t decodedPixels(const std::vector<CacheKey>& keys) {
    std::int64_t n = 0;
    for (const CacheKey& key : keys) n += std::int64_t{key.width} * key.height;  // full resolution: a pixel each
    return n;
  }
  std::vector<CacheKey> decodedSoFar() {
    std::lock_guard<std::mutex> lock(decodedMutex);
    return decoded;
  }
  std::vector<CacheKey> takeDecoded() {
    std::lock_guard<std::mutex> lock(decodedMutex);
    return std::exchange(decoded, {});
  }

  DecodePool pool{std::uint64_t{64} << 20, 1};
  std::unique_ptr<TileLoader> loader;
  std::mutex decodedMutex;
  std::vector<CacheKey> decoded;   // every key the decoder was asked for
  std::set<std::int32_t> failing;  // block columns (source x) whose decode fails; under decodedMutex
  CacheKey heldKey{1.0, -1, -1, 0, 0};   // a key whose decode waits for `released`; set before any request
  std::atomic<bool> released{false};
};

TEST_F(BlockLoader, APanDecodesOnlyWhatItHasNotDecoded) {
  const CacheKey first{1.0, 100, 100, 200, 150};
  const auto tile = load(first);
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->pixels == decodeWhole(image, first)->pixels);
  EXPECT_EQ(takeDecoded(), std::vector<CacheKey>{first}) << "a fresh view decodes its region in one call";

  // Forty columns to the right, then twenty rows down and ten columns left.
  const CacheKey panned{1.0, 140, 100, 200, 150};
  const auto pannedTile = load(panned);
  ASSERT_NE(pannedTile, nullptr);
  EXPECT_TRUE(pannedTile->pixels == decodeWhole(image, panned)->pixels);
  EXPECT_EQ(decodedPixels(takeDecoded()), 40 * 150) << "the new columns only";
  const CacheKey diagonal{1.0, 130, 120, 200, 150};
  const auto diagonalTile = load(diagonal);
  ASSERT_NE(diagonalTile, nullptr);
  EXPECT_TRUE(diagonalTile->pixels == decodeWhole(image, diagonal)->pixels);
  EXPECT_LE(decodedPixels(takeDecoded()), 250 * 20 + 64 * 64) << "the new rows, and a corner of a block";

  // Back where it was: there at once, nothing decoded.
  EXPECT_NE(loader->lookup(first), nullptr);
  EXPECT_TRUE(takeDecoded().empty());
}

TEST_F(BlockLoader, AGrownPartKeepsTheRegionWhoseKeyItHadInTheCache) {
  // The region lies in one block, so the block's first part has the
  // region's own key; growing the part must not take the region away.
  const CacheKey small{1.0, 10, 10, 20, 20};
  ASSERT_NE(load(small), nullptr);
  const CacheKey block{1.0, 0, 0, 64, 64};
  ASSERT_NE(load(block), nullptr);
  const auto again = loader->lookup(small);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->pixels == decodeWhole(image, small)->pixels);
}

TEST_F(BlockLoader, AFailedBlockFailsItsRegionAndItsRetryDecodesWhatIsMissing) {
  const CacheKey region{1.0, 0, 0, 200, 64};  // blocks at x 0, 64, 128, 192
  ASSERT_NE(load({1.0, 0, 0, 64, 64}), nullptr);  // the first block held: the region goes block by block
  takeDecoded();
  setFailing({128});
  EXPECT_EQ(load(region), nullptr);
  EXPECT_EQ(takeDecoded(), (std::vector<CacheKey>{{1.0, 64, 0, 64, 64}, {1.0, 128, 0, 64, 64}}))
      << "the blocks up to the failed one";
  EXPECT_FALSE(loader->takeFailure(region)) << "one failure, collected once";

  setFailing({});
  const auto tile = load(region);
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->pixels == decodeWhole(image, region)->pixels);
  EXPECT_EQ(takeDecoded(), (std::vector<CacheKey>{{1.0, 128, 0, 64, 64}, {1.0, 192, 0, 8, 64}}));
}

TEST_F(BlockLoader, AnOverviewStopsBetweenTwoBlocksForTheRegionOfAView) {
  const CacheKey overview{1.0, 0, 0, 256, 128};  // eight blocks
  heldKey = CacheKey{1.0, 0, 0, 64, 64};         // its first block decodes until released
  loader->requestInBackground(overview);
  ASSERT_TRUE(eventually([this] { return !decodedSoFar().empty(); }));
  const CacheKey region{1.0, 600, 400, 40, 40};
  loader->requestRegion(region);
  released = true;
  ASSERT_NE(load(region), nullptr);
  std::shared_ptr<const CachedTile> tile;
  ASSERT_TRUE(eventually([&] { return (tile = loader->lookup(overview)) != nullptr; }));
  EXPECT_FALSE(loader->takeFailure(overview)) << "stopping is no failure";
  EXPECT_TRUE(tile->pixels == decodeWhole(image, overview)->pixels);

  const std::vector<CacheKey> order = takeDecoded();
  ASSERT_EQ(order.size(), 9u);
  EXPECT_EQ(order[0], heldKey);
  EXPECT_EQ(order[1], region) << "right after the block in progress";
  for (std::size_t i = 2; i < order.size(); ++i) EXPECT_EQ(order[i].width, 64) << "then the overview's other blocks";
}

TEST_F(BlockLoader, AFailedReadOfTheDecoderFailsTheRegion) {
  lti_test::failNextReads(1);
  const CacheKey region{0.5, 0, 0, 300, 300};
  EXPECT_EQ(load(region), nullptr);
  const auto tile = load(region);
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->pixels == decodeWhole(image, region)->pixels);
}

TEST_F(BlockLoader, TwoImagesOnOnePoolNeverShareABlock) {
  MrSIDImage other;
  ASSERT_TRUE(other.open(writeNoiseSid(dir, "other.sid", 2)));
  TileLoader otherLoader(pool, regionTileDecoder(other), grid);
  const CacheKey region{0.25, 0, 0, 400, 400};
  const auto mine = load(region);
  otherLoader.requestRegion(region);
  std::shared_ptr<const CachedTile> theirs;
  ASSERT_TRUE(eventually([&] { return (theirs = otherLoader.lookup(region)) != nullptr; }));
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->pixels == decodeWhole(image, region)->pixels);
  EXPECT_TRUE(theirs->pixels == decodeWhole(other, region)->pixels);
  EXPECT_FALSE(mine->pixels == theirs->pixels);
}

// The loader on a pool whose background requests take one thread and whose
// view threads, four, decode the pieces of a region, each piece through a
// reader of the image's file that no other thread is in, straight into its
// rows of the region, as the renderer's loader does. With `pairUp` set, each
// decode waits (a while at most) until another runs beside it, so that
// pieces do run at once.
class PieceLoader : public ImageFixture {
 protected:
  // Counts a decode while it runs.
  class Counted {
   public:
    explicit Counted(PieceLoader& loader) : of(loader) {
      const int running = ++of.inFlight;
      int seen = of.mostAtOnce.load();
      while (running > seen && !of.mostAtOnce.compare_exchange_weak(seen, running)) {
      }
      for (int i = 0; i < 200 && of.pairUp && of.inFlight < 2 && of.mostAtOnce < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Counted() { --of.inFlight; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

   private:
    PieceLoader& of;
  };

  void SetUp() override {
    ImageFixture::SetUp();
    readers = std::make_unique<ImageReaders>(image, pool, pool.viewThreadCount());
    const TileDecodeIntoFn decodeInto = regionTileDecoderInto(*readers);
    loader = std::make_unique<TileLoader>(
        pool, TileDecodeFn{}, grid, DecodeCalls::Concurrent, [this, decodeInto](const CacheKey& key, const RgbaRows& into) {
          const Counted counted(*this);
          return decodeInto(key, into);
        });
  }
  void TearDown() override {
    loader.reset();
    readers.reset();
    lti_test::resetFailures();
    takeDecoderFaults();
  }

  std::shared_ptr<const CachedTile> load(const CacheKey& region) {
    loader->requestRegion(region);
    std::shared_ptr<const CachedTile> tile;
    EXPECT_TRUE(eventually([&] { return (tile = loader->lookup(region)) != nullptr || loader->takeFailure(region); }));
    return tile;
  }

  DecodePool pool{std::uint64_t{256} << 20, 1, 4};
  std::unique_ptr<ImageReaders> readers;
  std::unique_ptr<TileLoader> loader;
  std::atomic<int> inFlight{0};    // decodes running now
  std::atomic<int> mostAtOnce{0};  // the most that ran at once
  std::atomic<bool> pairUp{false};  // decodes wait for a second one
};

class PieceAssembly : public PieceLoader, public testing::WithParamInterface<std::tuple<double, RegionCase>> {};

// A fresh region decoded in pieces, then a pan by a third of its width
// whose blocks are partly held: what each lacks decoded in pieces too.
TEST_P(PieceAssembly, GivesTheDecodeOnOneThreadByteForByte) {
  const double mag = std::get<0>(GetParam());
  const RegionCase& r = std::get<1>(GetParam());
  const auto x = static_cast<std::int32_t>(r.x0 * kW), y = static_cast<std::int32_t>(r.y0 * kH);
  const auto w = static_cast<std::int32_t>(r.x1 * kW) - x, h = static_cast<std::int32_t>(r.y1 * kH) - y;
  for (const CacheKey& region : {CacheKey{mag, x, y, w, h}, CacheKey{mag, x - w / 3, y + h / 5, w, h}}) {
    const auto tile = load(region);
    const auto whole = decodeWhole(image, region);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(tile, nullptr) << testing::PrintToString(region);
    EXPECT_EQ(tile->width, whole->width);
    EXPECT_EQ(tile->height, whole->height);
    EXPECT_TRUE(tile->pixels == whole->pixels) << testing::PrintToString(region);
  }
}

INSTANTIATE_TEST_SUITE_P(
    LevelsAndRegions, PieceAssembly, testing::Combine(testing::ValuesIn(kMags), testing::ValuesIn(kRegions)),
    [](const testing::TestParamInfo<std::tuple<double, RegionCase>>& info) {
      return "OneIn" + std::to_string(static_cast<int>(1 / std::get<0>(info.param))) + "_" +
             std::get<1>(info.param).name;
    });

TEST_F(PieceLoader, DecodesARegionOnSeveralReadersAtOnceWhichIdleAwayLater) {
  pairUp = true;
  ASSERT_NE(load({1.0, 0, 0, kW, kH}), nullptr);
  EXPECT_GE(mostAtOnce.load(), 2);
  EXPECT_GE(readers->extraCount(), 1u) << "further readers of the file";
  EXPECT_LE(readers->extraCount(), 3u) << "no more than the view threads less the image's own";
  EXPECT_EQ(pool.extraReaders(), readers->extraCount());
  EXPECT_EQ(pool.cachedBytes() + readers->extraCount() * DecodePool::kReaderBytes <= (std::uint64_t{256} << 20), true);

  // Idle long enough, they are closed and their places given back.
  EXPECT_EQ(readers->closeExtrasIdleSince(ImageReaders::Clock::now() + std::chrono::seconds(1)),
            pool.extraReaders());
}

TEST_F(PieceLoader, ABackgroundRequestGoesOnOneThread) {
  loader->requestInBackground({1.0, 0, 0, kW, kH});
  ASSERT_TRUE(eventually([&] { return loader->lookup({1.0, 0, 0, kW, kH}) != nullptr; }));
  EXPECT_EQ(mostAtOnce.load(), 1);
  EXPECT_EQ(readers->extraCount(), 0u);
}

struct ReaderFault {
  const char* name;
  lti_test::Fault kind;
  std::uint32_t code;
};

class PieceFault : public PieceLoader, public testing::WithParamInterface<ReaderFault> {};

// Every reader that enters the decoder now faults: those that fault at once
// shut the file together, and it is reported once; no reader of it, the
// image's own included, is entered again.
TEST_P(PieceFault, AFaultInAnyReaderShutsTheFileOnce) {
  takeDecoderFaults();
  pairUp = true;
  ASSERT_TRUE(lti_test::faultNextDecodes(image.m_path, 16, GetParam().kind, GetParam().code));
  const int before = lti_test::faultsDelivered();
  EXPECT_EQ(load({1.0, 0, 0, kW, kH}), nullptr);
  EXPECT_GE(lti_test::faultsDelivered() - before, 1);
  const std::vector<DecoderFault> faults = takeDecoderFaults();
  ASSERT_EQ(faults.size(), 1u) << "one report for the file";
  EXPECT_EQ(faults.front().path, image.m_path);
  EXPECT_TRUE(readers->faulted());
  EXPECT_TRUE(decoderFaulted(image));

  const int delivered = lti_test::faultsDelivered();
  EXPECT_EQ(load({0.5, 0, 0, kW, kH}), nullptr);
  EXPECT_EQ(lti_test::faultsDelivered(), delivered) << "a reader of the file entered again";
  EXPECT_TRUE(takeDecoderFaults().empty());
  EXPECT_TRUE(image.m_mutex.try_lock());
  image.m_mutex.unlock();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PieceFault,
    testing::Values(ReaderFault{"ProcessorFault", lti_test::Fault::AccessViolation, 0},
                    ReaderFault{"RaisedException", lti_test::Fault::RaisedException, 0xE0001234}),
    [](const testing::TestParamInfo<ReaderFault>& info) { return std::string(info.param.name); });

}  // namespace
