// Rows through the iterator: strips of 256 rows, grey and colour rows, views,
// the guards, rewind and release.
#include "arx/arx_test_hooks.h"
#include "printed_lines.h"
#include "atil/row_buffer.h"
#include "codec/format_codec.h"
#include "codec/read_image_file.h"
#include "codec/row_iterator.h"
#include "image/level_read.h"
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

using testsupport::TempDir;

// An opened file, its frame and an iterator, as the host holds them.
struct Opened {
  std::unique_ptr<Atil::ReadImageFileInterface> file;
  std::unique_ptr<Atil::ReadImageFileFrameInterface> frame;
  std::unique_ptr<Atil::RowIteratorInterface> rows;
  MrSIDRowIterator& iterator() { return static_cast<MrSIDRowIterator&>(*rows); }
  MrSIDImage& image() { return static_cast<MrSIDReadImageFile&>(*file).image(); }
  std::vector<std::uint64_t> decodedTiles() { return lti_test::decodedTilesByLevel(image().m_reader.get()); }
};

// Bilinear sample of channel k of RGBA pixels at (px, py) in pixel units from
// the first pixel's centre, clamped to the pixels [x0, x1] x [y0, y1].
double bilinear(const std::uint8_t* rgba, int32_t width, double px, double py, int x0, int x1, int y0, int y1, int k) {
  px = std::clamp(px, static_cast<double>(x0), static_cast<double>(x1));
  py = std::clamp(py, static_cast<double>(y0), static_cast<double>(y1));
  const int ax = static_cast<int>(std::floor(px)), ay = static_cast<int>(std::floor(py));
  const int bx = std::min(ax + 1, x1), by = std::min(ay + 1, y1);
  const double fx = px - ax, fy = py - ay;
  const auto at = [&](int x, int y) { return static_cast<double>(rgba[(static_cast<size_t>(y) * width + x) * 4 + k]); };
  const double top = at(ax, ay) + (at(bx, ay) - at(ax, ay)) * fx;
  const double bottom = at(ax, by) + (at(bx, by) - at(ax, by)) * fx;
  return top + (bottom - top) * fy;
}

class RowIterator : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::setCommandLineEcho(false);
    arx_test::clearCommandLine();
  }
  void TearDown() override { lti_test::resetFailures(); }

  Opened open(const std::wstring& path) {
    Opened o;
    const Atil::FileSpecifier spec(path);
    o.file = codec.open(&spec);
    EXPECT_NE(o.file, nullptr);
    if (!o.file) return o;
    o.frame = o.file->frame(0);
    o.rows = o.frame->rowIterator();
    return o;
  }
  std::wstring view(const std::wstring& sid, const std::string& numbers, int version) {
    std::string name = "v";
    name += std::to_string(m_views++);
    name += ".sidv";
    std::ofstream(dir.file(name), std::ios::binary)
        << "MRSIDVIEW " << version << "\n" << std::string(sid.begin(), sid.end()) << "\n" << numbers << "\n";
    return dir.wfile(name);
  }
  // Reads every row as the host does; returns the rows and the strip starts seen.
  std::vector<std::vector<std::uint8_t>> readAll(Opened& o, std::vector<int32_t>* stripStarts = nullptr) {
    std::vector<std::vector<std::uint8_t>> rows;
    Atil::RowBuffer row(o.rows->rowSize());
    int32_t lastStart = -2;
    do {
      std::fill(row.bytes(), row.bytes() + row.capacity(), 0xEE);
      o.rows->copyRow(&row);
      rows.emplace_back(row.bytes(), row.bytes() + row.capacity());
      if (stripStarts && o.iterator().stripStartRow() != lastStart) {
        lastStart = o.iterator().stripStartRow();
        stripStarts->push_back(lastStart);
      }
    } while (o.rows->advance());
    return rows;
  }

  TempDir dir;
  MrSIDFormatCodec codec;
  int m_views = 0;  // view files written so far
};

TEST_F(RowIterator, ColourFrameComesInStripsOf256Rows) {
  Opened o = open(testsupport::writePatternSid(dir, "a.sid", 37, 1000, 3));
  EXPECT_EQ(o.rows->rowSize(), 37 * 4);
  EXPECT_EQ(o.rows->rowCount(), 1000);
  EXPECT_EQ(o.rows->columnCount(), 37);
  std::vector<int32_t> starts;
  auto rows = readAll(o, &starts);
  EXPECT_EQ(starts, (std::vector<int32_t>{0, 256, 512, 768}));
  EXPECT_EQ(o.iterator().stripRowCount(), 232);
  ASSERT_EQ(rows.size(), 1000u);
  for (int y : {0, 255, 256, 999})
    for (int x : {0, 36}) {
      EXPECT_EQ(rows[y][4 * x + 0], testsupport::pattern8(x, y, 0)) << x << "," << y;
      EXPECT_EQ(rows[y][4 * x + 2], testsupport::pattern8(x, y, 2));
      EXPECT_EQ(rows[y][4 * x + 3], 255);
    }
  EXPECT_TRUE(testsupport::printedLines().empty());
}

TEST_F(RowIterator, GreyFrameDeliversTheRedByteOfEachPixel) {
  Opened o = open(testsupport::writePatternSid(dir, "g.sid", 300, 20, 1));
  EXPECT_EQ(o.rows->rowSize(), 300);
  auto rows = readAll(o);
  ASSERT_EQ(rows[7].size(), 300u);
  for (int x = 0; x < 300; x += 37) EXPECT_EQ(rows[7][x], testsupport::pattern8(x, 7, 0));
}

TEST_F(RowIterator, TooSmallRowIsReportedOnceAndLeftAlone) {
  Opened o = open(testsupport::writePatternSid(dir, "g.sid", 300, 20, 1));
  Atil::RowBuffer row(299);
  std::fill(row.bytes(), row.bytes() + 299, 0xEE);
  do o.rows->copyRow(&row);
  while (o.rows->advance());
  EXPECT_EQ(testsupport::printedLines(), std::vector<std::wstring>{L"[MrSID GUARD] destination row buffer too small: dstCapacity=299 "
                                                 L"requiredDstBytes=300 dispWidth=300 numBands=1"});
  EXPECT_EQ(row.bytes()[0], 0xEE);
}

TEST_F(RowIterator, RewindDecodesAgainIntoTheSameBufferAndReleaseStartsOver) {
  Opened o = open(testsupport::writePatternSid(dir, "a.sid", 64, 300, 3));
  const auto first = readAll(o);
  EXPECT_EQ(o.rows->rewind(), 0);
  EXPECT_EQ(o.iterator().stripStartRow(), -1);
  EXPECT_EQ(readAll(o), first);
  o.rows->release();
  EXPECT_EQ(o.iterator().stripRowCount(), 0);
  EXPECT_EQ(readAll(o), first);
}

TEST_F(RowIterator, FailedStripDeliversNothingAndTheNextRowTriesAgain) {
  Opened o = open(testsupport::writePatternSid(dir, "a.sid", 16, 300, 3));
  Atil::RowBuffer row(o.rows->rowSize());
  std::fill(row.bytes(), row.bytes() + row.capacity(), 0xEE);
  lti_test::failNextReads(1);
  o.rows->copyRow(&row);
  EXPECT_EQ(row.bytes()[0], 0xEE);
  EXPECT_EQ(o.iterator().stripStartRow(), -1);
  ASSERT_TRUE(o.rows->advance());
  o.rows->copyRow(&row);
  EXPECT_EQ(o.iterator().stripStartRow(), 1);  // the retry starts at its own row
  EXPECT_EQ(row.bytes()[0], testsupport::pattern8(0, 1, 0));
  EXPECT_TRUE(testsupport::printedLines().empty());
}

TEST_F(RowIterator, PowerOfTwoViewReadsItsSourceRowsStripByStrip) {
  const std::wstring sid = testsupport::writePatternSid(dir, "a.sid", 64, 1100, 1);
  Opened o = open(view(sid, "8 40 32 1000 0.5 0.5", 2));
  EXPECT_EQ(o.rows->rowCount(), 500);
  EXPECT_EQ(o.rows->columnCount(), 16);
  std::vector<int32_t> starts;
  auto rows = readAll(o, &starts);
  EXPECT_EQ(starts, (std::vector<int32_t>{0, 256}));
  EXPECT_EQ(o.iterator().stripRowCount(), 244);
  EXPECT_TRUE(testsupport::printedLines().empty());
  // Frame row 300 is the average of view rows 600 and 601 (image rows 640, 641).
  for (int x : {0, 15}) {
    const int sum = testsupport::pattern8(8 + 2 * x, 640, 0) + testsupport::pattern8(9 + 2 * x, 640, 0) +
                    testsupport::pattern8(8 + 2 * x, 641, 0) + testsupport::pattern8(9 + 2 * x, 641, 0);
    EXPECT_NEAR(rows[300][x], sum / 4.0, 1.0) << x;
  }
}

TEST_F(RowIterator, ViewStartingInTheLastColumnDeliversItsRows) {
  const std::wstring sid = testsupport::writePatternSid(dir, "e.sid", 300, 200, 3);
  Opened o = open(view(sid, "299 0 1 200 0.5 0.5", 2));
  ASSERT_EQ(o.rows->columnCount(), 1);
  ASSERT_EQ(o.rows->rowCount(), 100);
  const auto rows = readAll(o);
  EXPECT_TRUE(testsupport::printedLines().empty());
  // Row 0 is the pixel at 1/2 that holds column 299: the mean of columns 298 and 299, rows 0 and 1.
  const double mean = (testsupport::pattern8(298, 0, 0) + testsupport::pattern8(299, 0, 0) +
                       testsupport::pattern8(298, 1, 0) + testsupport::pattern8(299, 1, 0)) / 4.0;
  EXPECT_NEAR(rows[0][0], mean, 1.0);
  for (const auto& row : rows) ASSERT_EQ(row[3], 255);
}

// A view that readRegion cannot produce at its frame size directly (its
// magnification is no power of two, or its scale differs) is decoded at the
// next finer power of two and resampled: every row arrives, at the frame size.
TEST_F(RowIterator, OtherViewsAreResampledToTheirFrame) {
  const std::wstring sid = testsupport::writePatternSid(dir, "a.sid", 1200, 700, 3);
  struct Case {
    const char* numbers;
    int version;
    int32_t width, height;
  } cases[] = {
      {"0 0 1000 600 0.3", 1, 300, 180},          // magnification no power of two
      {"100 50 800 600 0.5 0.25", 2, 200, 150},   // scale differs from the magnification
      {"0 0 1000 600 1 0.7", 2, 700, 420},        // full resolution shown smaller
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    arx_test::clearCommandLine();
    Opened o = open(view(sid, c.numbers, c.version));
    EXPECT_EQ(o.rows->columnCount(), c.width);
    EXPECT_EQ(o.rows->rowCount(), c.height);
    auto rows = readAll(o);
    EXPECT_TRUE(testsupport::printedLines().empty());
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), static_cast<size_t>(c.width) * 4);
      ASSERT_EQ(row[3], 255);  // written: the fill was 0xEE
      ASSERT_EQ(row[row.size() - 1], 255);
    }
  }
}

TEST_F(RowIterator, ResampledViewFollowsTheImage) {
  // A smooth image, so that resampling error stays small: value = x + y.
  sidfile::ImageSpec spec = testsupport::spec8(256, 256, 1);
  std::vector<std::uint8_t> pixels(256 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) pixels[y * 256 + x] = static_cast<std::uint8_t>((x + y) / 2);
  const std::wstring sid = testsupport::writeSid(dir, "smooth.sid", spec, pixels.data());
  Opened o = open(view(sid, "0 0 200 200 0.3", 1));  // 60 x 60 frame, decoded at 1/2
  auto rows = readAll(o);
  for (int fy : {5, 30, 55})
    for (int fx : {5, 30, 55}) {
      const double sx = (fx + 0.5) / 0.3, sy = (fy + 0.5) / 0.3;  // full-resolution position
      EXPECT_NEAR(rows[fy][fx], (sx + sy - 1) / 2, 2.0) << fx << "," << fy;
    }
}

// The resampled picture is the view's rectangle, wherever its corner and
// however its decoded size rounds: every frame pixel matches a bilinear
// resample of the whole image decoded in one piece at the same power of two.
TEST_F(RowIterator, ResampledViewIsNeverMoved) {
  const std::wstring sid = testsupport::writeProceduralSid(dir, "ck.sid", 3000, 3000, "checker", 3);
  MrSIDImage whole;
  ASSERT_TRUE(whole.open(sid));
  struct Case {
    const char* numbers;
    int32_t x, y, width, height;
    double decodedMag;
  } cases[] = {
      {"0 0 1000 1000 0.03125 0.9", 0, 0, 1000, 1000, 1.0 / 32},   // 31.25 decoded pixels: rounds
      {"16 16 1000 1000 0.03125 0.9", 16, 16, 1000, 1000, 1.0 / 32},  // corner half a decoded pixel in
      {"40 1000 1500 1900 0.3 0.35", 40, 1000, 1500, 1900, 0.5},   // many strips, no power of two
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    const auto k = static_cast<int32_t>(std::lround(1 / c.decodedMag));
    std::uint64_t bytes = 0;
    int32_t w = 0, h = 0;
    std::unique_ptr<std::uint8_t[]> level(
        whole.readRegion(0, 0, 3000, 3000, 1, 1, &bytes, &w, &h, nullptr, nullptr, c.decodedMag));
    ASSERT_TRUE(level);
    ASSERT_EQ(w, (3000 + k - 1) / k);  // the level's own grid: pixel g covers [g k, (g + 1) k)

    arx_test::clearCommandLine();
    Opened o = open(view(sid, c.numbers, 2));
    const int32_t dispW = o.rows->columnCount(), dispH = o.rows->rowCount();
    const auto rows = readAll(o);
    EXPECT_TRUE(testsupport::printedLines().empty());
    // The view's decoded pixels, where the taps are clamped.
    const int x0 = c.x / k, x1 = (c.x + c.width + k - 1) / k - 1;
    const int y0 = c.y / k, y1 = (c.y + c.height + k - 1) / k - 1;
    int worst = 0;
    for (int32_t fy = 0; fy < dispH; ++fy)
      for (int32_t fx = 0; fx < dispW; fx += 7) {
        const double sx = c.x + (fx + 0.5) * c.width / dispW, sy = c.y + (fy + 0.5) * c.height / dispH;
        for (int ch = 0; ch < 3; ++ch) {
          const double expected = bilinear(level.get(), w, sx / k - 0.5, sy / k - 0.5, x0, x1, y0, y1, ch);
          worst = std::max(worst, static_cast<int>(std::fabs(rows[fy][4 * fx + ch] - expected) + 0.5));
        }
      }
    EXPECT_LE(worst, 1);
  }
}

// A frame far smaller than its view decodes each strip at the coarsest power
// of two that still gives the frame its pixels, in pieces: the finer levels
// are never touched, and no strip holds more than a few times its own bytes.
TEST_F(RowIterator, ResampledViewFarBelowItsMagnificationStaysBounded) {
  const std::wstring sid = testsupport::writeProceduralSid(dir, "big.sid", 100000, 100000, "gradient", 3);
  Opened o = open(view(sid, "0 0 100000 100000 1 0.004", 2));
  ASSERT_EQ(o.rows->columnCount(), 400);
  ASSERT_EQ(o.rows->rowCount(), 400);
  std::vector<int32_t> starts;
  const auto rows = readAll(o, &starts);
  EXPECT_TRUE(testsupport::printedLines().empty());
  EXPECT_EQ(starts, (std::vector<int32_t>{0, 256}));
  const std::uint64_t stripBytes = 400 * 256 * 4;
  EXPECT_LE(o.iterator().decodeBufferBytes(), 4 * stripBytes);
  const auto tiles = o.decodedTiles();
  ASSERT_GT(tiles.size(), 7u);
  for (size_t level = 0; level < 7; ++level) EXPECT_EQ(tiles[level], 0u) << level;  // nothing finer than 1/128
  // Red follows x and green y across the whole frame.
  for (int32_t f : {0, 100, 255, 256, 399}) {
    EXPECT_NEAR(rows[f][4 * f + 0], (f + 0.5) / 400 * 255, 2.0) << f;
    EXPECT_NEAR(rows[f][4 * f + 1], (f + 0.5) / 400 * 255, 2.0) << f;
  }
}

// An image that needs more than a sixteen-fold reduction goes on to 1/32,
// 1/64, ...: the host's copy stays within the budget and its strips decode
// only from the pyramid's coarse levels.
TEST_F(RowIterator, HugeImageFrameStaysWithinTheBudget) {
  const std::wstring sid = testsupport::writeProceduralSid(dir, "huge.sid", 400000, 400000, "gradient", 3);
  Opened o = open(sid);
  ASSERT_EQ(o.rows->columnCount(), 12500);
  ASSERT_EQ(o.rows->rowCount(), 12500);
  EXPECT_LE(std::int64_t{12500} * 12500, kFramePixelBudget);
  MrSIDImage probe;
  ASSERT_TRUE(probe.open(sid));
  Atil::RowBuffer row(o.rows->rowSize());
  for (int32_t wanted : {0, 6400, 12499}) {
    // Advancing decodes nothing: the strip starts at the row copied.
    o.rows->rewind();
    for (int32_t r = 0; r < wanted; ++r) o.rows->advance();
    o.rows->copyRow(&row);
    ASSERT_EQ(o.iterator().stripStartRow(), wanted);
    // The same row read at 1/32 straight from the decoder's level.
    std::uint64_t bytes = 0;
    int32_t w = 0, h = 0;
    std::unique_ptr<std::uint8_t[]> expected(
        probe.readRegion(0, wanted * 32, 64000, 32, 1, 1, &bytes, &w, &h, nullptr, nullptr, 1.0 / 32));
    ASSERT_TRUE(expected);
    ASSERT_EQ(w, 2000);
    EXPECT_TRUE(std::equal(expected.get(), expected.get() + 2000 * 4, row.bytes())) << wanted;
  }
  const auto tiles = o.decodedTiles();
  ASSERT_GT(tiles.size(), 5u);
  for (size_t level = 0; level < 5; ++level) EXPECT_EQ(tiles[level], 0u) << level;
  EXPECT_GT(tiles[5], 0u);
  EXPECT_TRUE(testsupport::printedLines().empty());
}

}  // namespace
