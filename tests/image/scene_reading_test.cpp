// Decoding regions, rows and strips into RGBA: sizes, pixels, messages and buffers.
#include "arx/arx_test_hooks.h"
#include "printed_lines.h"
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using testsupport::TempDir;

// Owns a result buffer that the caller must free.
using Rgba = std::unique_ptr<std::uint8_t[]>;

// Each test gets its own folder and an image that stays closed until the test opens a file in it.
// The captured command line and the injected decoder failures live outside the fixture, so SetUp
// and TearDown have to reset them.
class SceneReading : public ::testing::Test {
 protected:
  void SetUp() override {
    // The captured text is shared by the tests of this process. Without the clearing, lines
    // printed in an earlier test would show up in the exact comparisons made here.
    arx_test::setCommandLineEcho(false);
    arx_test::clearCommandLine();
  }
  // A test that stops at a failed ASSERT may leave an injected failure unspent, and the next
  // test's first read would then fail.
  void TearDown() override { lti_test::resetFailures(); }

  // Opens a w x h 8-bit RGB image with the fixture pattern.
  void openPattern(int w, int h, int bands = 3) {
    ASSERT_TRUE(image.open(testsupport::writePatternSid(dir, "p.sid", w, h, bands)));
  }

  // The sizes start at -1, which no read reports, so an output that was never written differs from
  // a reported zero.
  struct Region {
    Rgba pixels;
    std::uint64_t bytes = 0;
    int32_t w = -1, h = -1;
  };
  // Passes no reuse pair, so a non-null result is a fresh array that the returned Region owns and
  // frees.
  Region region(int32_t col, int32_t row, int32_t sw, int32_t sh, int32_t ow, int32_t oh, double mag) {
    Region r;
    r.pixels.reset(image.readRegion(col, row, sw, sh, ow, oh, &r.bytes, &r.w, &r.h, nullptr, nullptr, mag));
    return r;
  }

  // Declared before the image, so it is destroyed after it: the image lets go of its file while
  // the folder object still exists.
  TempDir dir;
  MrSIDImage image;
};

// The source rectangle is in full-size pixels. The output size matters only in the rows where mag
// is zero or negative; the others pass small dummies that leave the expected size unaffected.
struct SizeCase {
  const char* name;
  int32_t col, row, srcW, srcH, outWidth, outHeight;
  double mag;
  int32_t expectedW, expectedH;
};

// Image of 4000 x 2000 pixels (procedural, so large sizes cost nothing).
const SizeCase kSizeCases[] = {
    {"magBetweenHalfAndOneDecodesAtHalf", 0, 0, 1000, 600, 10, 10, 0.7, 500, 300},
    {"tinyMagClampsToOneThirtySecond", 0, 0, 100, 10, 1, 1, 0.01, 3, 1},
    {"zeroMagFitsTheOutputSize", 0, 0, 4000, 2000, 1000, 1000, 0, 1000, 500},
    {"negativeMagAlsoFits", 0, 0, 4000, 2000, 500, 2000, -1, 500, 250},
    {"magAboveOneIsOne", 10, 10, 30, 20, 1, 1, 4.0, 30, 20},
    {"exactPowerOfTwoKept", 0, 0, 800, 800, 1, 1, 0.125, 100, 100},
    {"negativeStartClampsWithWidthUnchanged", -50, -7, 100, 20, 1, 1, 1, 100, 20},
    {"clippedAtTheRightAndBottom", 3990, 1995, 100, 100, 1, 1, 1, 10, 5},
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SceneReadingSizes : public SceneReading, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SceneReadingSizes, ResultSizeComesFromClippedSourceAndSnappedMag) {
  // Positive magnifications snap down to a power of two no smaller than 1/32: 0.7 gives 0.5, so
  // 1000 x 600 becomes 500 x 300. At 1/32, 100 x 10 gives 3.1 x 0.3, and the result is 3 x 1,
  // because a side never drops below one pixel. With mag 0, fitting 4000 x 2000 into 1000 x 1000
  // takes the smaller ratio, 0.25, and gives 1000 x 500.
  const SizeCase& c = GetParam();
  ASSERT_TRUE(image.open(testsupport::writeProceduralSid(dir, "big.sid", 4000, 2000)));
  Region r = region(c.col, c.row, c.srcW, c.srcH, c.outWidth, c.outHeight, c.mag);
  // The streamed count tells a failure that printed a message from a silent one.
  ASSERT_TRUE(r.pixels) << testsupport::printedLines().size();
  EXPECT_EQ(r.w, c.expectedW);
  EXPECT_EQ(r.h, c.expectedH);
  // The cast comes first so that the whole product is computed in 64 bits.
  EXPECT_EQ(r.bytes, static_cast<std::uint64_t>(c.expectedW) * c.expectedH * 4);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, SceneReadingSizes, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneReading, FullResolutionRegionHasTheFilePixels) {
  openPattern(50, 40, 3);
  Region r = region(-5, 7, 20, 10, 1, 1, 1.0);  // starts at column 0
  ASSERT_TRUE(r.pixels);
  // Must stop the test on a mismatch, since the index below uses 20 as the row length.
  ASSERT_EQ(r.w, 20);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      // Result row 0 is file row 7. For x = 3 and y = 2 the offset is 4 * 43 = 172, compared with
      // file pixel (3, 9).
      const std::uint8_t* px = r.pixels.get() + 4 * (y * 20 + x);
      ASSERT_EQ(px[0], testsupport::pattern8(x, y + 7, 0));
      ASSERT_EQ(px[1], testsupport::pattern8(x, y + 7, 1));
      ASSERT_EQ(px[2], testsupport::pattern8(x, y + 7, 2));
      // The file has three bands and no alpha of its own, so alpha must come out opaque.
      ASSERT_EQ(px[3], 255);
    }
}

TEST_F(SceneReading, ReducedRegionEqualsTheDecoderSceneAtThatMagnification) {
  openPattern(64, 64, 1);
  Region r = region(16, 8, 32, 32, 1, 1, 0.5);
  ASSERT_TRUE(r.pixels);
  ASSERT_EQ(r.w, 16);
  ASSERT_EQ(r.h, 16);
  // The half-size level averages 2 x 2 blocks of the full image.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Result pixel (1, 2) covers file columns 18 and 19 and rows 12 and 13: the region's origin
      // plus twice the result position.
      int sum = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) sum += testsupport::pattern8(16 + 2 * x + dx, 8 + 2 * y + dy, 0);
      // The tolerance of 1 leaves room for how the decoder rounds the average to a whole number.
      ASSERT_NEAR(r.pixels[4 * (y * 16 + x)], sum / 4.0, 1.0) << x << "," << y;
    }
}

TEST_F(SceneReading, EighthMagnificationDecodesOnlyEighthLevelTiles) {
  ASSERT_TRUE(image.open(testsupport::writeProceduralSid(dir, "big.sid", 16384, 16384)));
  // At 1/8 the region covers columns and rows 512 to 1023 of level 3, whose side is 16384 / 8 =
  // 2048.
  Region r = region(4096, 4096, 4096, 4096, 1, 1, 0.125);
  ASSERT_TRUE(r.pixels);
  ASSERT_EQ(r.w, 512);
  const auto tiles = lti_test::decodedTilesByLevel(image.m_reader.get());
  // Guards the index 3 used below; level 0 is full size and each further level halves it.
  ASSERT_GT(tiles.size(), 3u);
  for (size_t level = 0; level < tiles.size(); ++level) {
    if (level == 3) EXPECT_GT(tiles[level], 0u);
    else EXPECT_EQ(tiles[level], 0u) << "level " << level;
  }
  // Only the tiles that meet the 512 x 512 rectangle of the 2048 x 2048 level.
  EXPECT_LE(tiles[3], 9u);
}

TEST_F(SceneReading, NotOpenThrowsForRegionAndRows) {
  std::uint64_t bytes = 0;
  EXPECT_THROW(image.readRegion(0, 0, 1, 1, 1, 1, &bytes, nullptr, nullptr, nullptr, nullptr, 1), std::runtime_error);
  EXPECT_THROW(image.readRows(0, 1, &bytes, nullptr, nullptr), std::runtime_error);
  // EXPECT_THROW checks only the type, so the call is repeated here to compare the text. That it
  // throws at all is already established above.
  try {
    image.readRows(0, 1, &bytes, nullptr, nullptr);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "MrSID image not open");
  }
}

// The message is the expected line without the newline that is printed ahead of it.
struct MessageCase {
  const char* name;
  int32_t col, row, srcW, srcH, outWidth, outHeight;
  const wchar_t* message;
};

// The rows also pin down the order of steps. A start row of -3 is reported as 0, so negative
// starts are clamped before the check against the image size, which fails as soon as the start
// equals the width.
const MessageCase kMessageCases[] = {
    {"zeroOutputWidth", 0, 0, 10, 10, 0, 5, L"[MrSID POST-READ FAILURE 01] outWidth=0 outHeight=5"},
    {"negativeOutputHeight", 0, 0, 10, 10, 5, -2, L"[MrSID POST-READ FAILURE 01] outWidth=5 outHeight=-2"},
    {"emptySource", 0, 0, 0, 10, 5, 5, L"[MrSID POST-READ FAILURE 02] srcColsRequested=0 srcRowsRequested=10"},
    {"startPastTheRight", 50, -3, 10, 10, 5, 5,
     L"[MrSID POST-READ FAILURE 03] srcStartCol=50 srcStartRow=0 >= m_width=50 m_height=40"},
    {"startPastTheBottom", 0, 99, 10, 10, 5, 5,
     L"[MrSID POST-READ FAILURE 03] srcStartCol=0 srcStartRow=99 >= m_width=50 m_height=40"},
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class SceneReadingMessages : public SceneReading, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(SceneReadingMessages, RejectsWithItsNumberedMessage) {
  const MessageCase& c = GetParam();
  openPattern(50, 40);
  // Cleared again after the open, so only what the read prints is compared.
  arx_test::clearCommandLine();
  Region r = region(c.col, c.row, c.srcW, c.srcH, c.outWidth, c.outHeight, 1);
  EXPECT_FALSE(r.pixels);
  EXPECT_EQ(testsupport::printedLines(), std::vector<std::wstring>{c.message});
  // The message begins with a newline.
  ASSERT_FALSE(arx_test::commandLineLines().empty());
  // The leading newline ends an empty first line, which keeps the message apart from text already
  // on the command line.
  EXPECT_TRUE(arx_test::commandLineLines().front().empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, SceneReadingMessages, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneReading, HugeResultAllocationFailsWithMessageInsteadOfThrowing) {
  // 400000 x 400000 at full size is 640 GB of RGBA.
  ASSERT_TRUE(image.open(testsupport::writeProceduralSid(dir, "huge.sid", 400000, 400000)));
  arx_test::clearCommandLine();
  // The procedural file stores no pixels, so only the result buffer is huge.
  Region r = region(0, 0, 400000, 400000, 1, 1, 1.0);
  EXPECT_FALSE(r.pixels);
  const std::uint64_t bytes = 400000ull * 400000ull * 4;
  // The size is reported even though no buffer comes back. The message shows just its low 32 bits:
  // 640000000000 becomes 49872896.
  EXPECT_EQ(r.bytes, bytes);
  EXPECT_EQ(testsupport::printedLines(), std::vector<std::wstring>{L"[MrSID POST-READ FAILURE 08] new rgbaBuffer alloc failed for " +
                                                 std::to_wstring(static_cast<std::uint32_t>(bytes)) + L" bytes"});
}

TEST_F(SceneReading, DecoderFailureIsSilentAndLeavesImageUsable) {
  openPattern(50, 40);
  arx_test::clearCommandLine();
  // Exactly one read fails, so the second region call below runs against a working decoder on the
  // same open image.
  lti_test::failNextReads(1);
  EXPECT_FALSE(region(0, 0, 10, 10, 1, 1, 1).pixels);
  EXPECT_TRUE(testsupport::printedLines().empty());
  EXPECT_TRUE(region(0, 0, 10, 10, 1, 1, 1).pixels);
}

// The reuse-buffer rule, for each way a caller may hand in its pair.
TEST_F(SceneReading, ReuseBufferRule) {
  openPattern(50, 40);
  const std::uint64_t needed = 10 * 10 * 4;
  std::uint64_t bytes = 0;

  {  // A large enough buffer is decoded into and its capacity kept.
    // The address is kept in a second variable so that a swapped buffer would be noticed.
    auto* own = new std::uint8_t[1000];
    std::uint8_t* buffer = own;
    std::uint64_t capacity = 1000;
    std::uint8_t* result = image.readRegion(0, 0, 10, 10, 1, 1, &bytes, nullptr, nullptr, &buffer, &capacity, 1);
    EXPECT_EQ(result, own);
    EXPECT_EQ(buffer, own);
    EXPECT_EQ(capacity, 1000u);
    // The result is this same array, so it is freed once, through the pair, and never wrapped in
    // Rgba.
    delete[] buffer;
  }
  {  // A small buffer is replaced: the old one freed, the new one handed over.
    std::uint8_t* buffer = new std::uint8_t[16];
    std::uint64_t capacity = 16;
    // 16 bytes are too few for the 400 needed. The call frees the old array itself, so the test
    // must not keep or delete that pointer.
    std::uint8_t* result = image.readRegion(0, 0, 10, 10, 1, 1, &bytes, nullptr, nullptr, &buffer, &capacity, 1);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(buffer, result);
    EXPECT_EQ(capacity, needed);
    delete[] buffer;
  }
  {  // A null buffer in the pair gets one.
    std::uint8_t* buffer = nullptr;
    std::uint64_t capacity = 0;
    std::uint8_t* result = image.readRows(0, 2, &bytes, &buffer, &capacity);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(buffer, result);
    // Two full rows of the 50-pixel-wide image: 400 bytes.
    EXPECT_EQ(capacity, 50u * 2 * 4);
    delete[] buffer;
  }
  {  // Half a pair counts as none: the caller owns a fresh result.
    std::uint64_t capacity = 5000;
    // With no place to hand a buffer back, the capacity is neither used nor changed, and Rgba must
    // free the result.
    Rgba result(image.readRegion(0, 0, 10, 10, 1, 1, &bytes, nullptr, nullptr, nullptr, &capacity, 1));
    EXPECT_TRUE(result);
    EXPECT_EQ(capacity, 5000u);
  }
  {  // A failed decode after replacing keeps the new buffer valid in the pair.
    std::uint8_t* buffer = new std::uint8_t[4];
    std::uint64_t capacity = 4;
    lti_test::failNextReads(1);
    // The replacement happens before the decode, so by the time the read fails the old array is
    // gone and the pair already holds the new one.
    EXPECT_EQ(image.readRegion(0, 0, 10, 10, 1, 1, &bytes, nullptr, nullptr, &buffer, &capacity, 1), nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(capacity, needed);
    buffer[needed - 1] = 1;  // still ours to use
    delete[] buffer;
  }
  {  // A failed decode into the caller's own buffer leaves it alone.
    auto* own = new std::uint8_t[1000];
    std::uint8_t* buffer = own;
    std::uint64_t capacity = 1000;
    lti_test::failNextReads(1);
    // At half size the strip is 25 x 4 pixels, 400 bytes, which fits in the 1000 offered, so
    // nothing is replaced before the failure.
    EXPECT_EQ(image.readStripAtMag(0, 4, 0.5, &bytes, &buffer, &capacity, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(buffer, own);
    EXPECT_EQ(bytes, 0u);
    delete[] buffer;
  }
}

TEST_F(SceneReading, ReadRowsGivesFullWidthRowsClippedAtTheBottom) {
  openPattern(30, 20, 3);
  std::uint64_t bytes = 0;
  // Rows 18 to 22 are asked for, but the image ends at row 19, so two rows come back.
  Rgba rows(image.readRows(18, 5, &bytes, nullptr, nullptr));
  ASSERT_TRUE(rows);
  EXPECT_EQ(bytes, 30u * 2 * 4);
  // Green of column 7 in the second result row, which is file row 19.
  EXPECT_EQ(rows[4 * (30 + 7) + 1], testsupport::pattern8(7, 19, 1));
  // A start row equal to the height is already outside. Wrapping the result frees it even if the
  // expectation fails.
  EXPECT_FALSE(Rgba(image.readRows(20, 1, &bytes, nullptr, nullptr)));
  EXPECT_FALSE(Rgba(image.readRows(5, 0, &bytes, nullptr, nullptr)));
}

// Start row and count are in rows of the scaled image, not the full one. At 0.5 the 100 x 60 image
// has 30 rows, so a strip from row 28 is cut to 2. A widthAtMag and heightAtMag of 0 let the call
// compute the size. Unlike readRegion, magnifications do not snap: 0.3 gives a width of 30.
struct StripCase {
  const char* name;
  int32_t startRow, rowCount;
  double mag;
  int32_t widthAtMag, heightAtMag;
  int32_t expectedW, expectedH;  // 0: the read fails
};

// Image of 100 x 60.
const StripCase kStripCases[] = {
    {"halfSizeComputed", 0, 8, 0.5, 0, 0, 50, 8},
    {"clippedAtTheBottom", 28, 8, 0.5, 0, 0, 50, 2},
    {"anyMagnification", 0, 4, 0.3, 0, 0, 30, 4},
    {"givenSizeUsed", 0, 4, 0.25, 25, 15, 25, 4},
    {"startRowPastHeight", 30, 1, 0.5, 0, 0, 0, 0},
    {"negativeStartRow", -1, 4, 0.5, 0, 0, 0, 0},
    {"zeroMagnification", 0, 4, 0, 0, 0, 0, 0},
    {"magnificationAboveOne", 0, 4, 1.5, 0, 0, 0, 0},
    {"sizeBelowOnePixel", 0, 1, 0.001, 0, 0, 0, 0},
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }

class SceneReadingStrips : public SceneReading, public ::testing::WithParamInterface<StripCase> {};

TEST_P(SceneReadingStrips, ReadsOrRejectsTheStrip) {
  const StripCase& c = GetParam();
  openPattern(100, 60);
  // The starting values are neither zero nor a valid result, so the zeros expected on failure must
  // have been written by the call.
  std::uint64_t bytes = 99;
  int32_t w = -1, h = -1;
  Rgba strip(image.readStripAtMag(c.startRow, c.rowCount, c.mag, &bytes, nullptr, nullptr, c.widthAtMag,
                                  c.heightAtMag, &w, &h));
  if (c.expectedW == 0) {
    EXPECT_FALSE(strip);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    return;
  }
  ASSERT_TRUE(strip);
  EXPECT_EQ(w, c.expectedW);
  EXPECT_EQ(h, c.expectedH);
  EXPECT_EQ(bytes, static_cast<std::uint64_t>(c.expectedW) * c.expectedH * 4);
}

INSTANTIATE_TEST_SUITE_P(Strips, SceneReadingStrips, ::testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneReading, StripOnClosedImageReturnsNullWithoutThrowing) {
  std::uint64_t bytes = 7;
  int32_t w = 3, h = 3;
  // Unlike readRegion and readRows, the strip call reports a closed image by its result. Nesting
  // the checks tests the result and the absence of an exception with one call.
  EXPECT_NO_THROW(EXPECT_EQ(image.readStripAtMag(0, 1, 0.5, &bytes, nullptr, nullptr, 0, 0, &w, &h), nullptr));
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

}  // namespace
