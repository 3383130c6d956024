// The host's image loading through a plug-in codec: finding the file,
// recognition, reading rows, and every way a codec can fail it.
#include "atil/host_image_loader.h"
#include "atil/image_services.h"
#include "atil_fixture.h"
#include "test_codec.h"

#include <fstream>

namespace atiltest {
namespace {

using atil_host::HostImage;
using atil_host::LoadStatus;
using atil_host::PixelModel;

// Tests hand the host a codec that lives on their own stack and later read that same object's
// counters.
class HostImageLoaderTest : public AtilFixture {
 protected:
  // Registers and enables a codec, as a plug-in does.
  void install(TestCodec& codec) {
    // A failed ASSERT leaves only install(), so enabling is skipped while the calling test carries
    // on.
    ASSERT_TRUE(getAdHostImageAppServices()->registerFormatCodec(codec));
    // Registration alone leaves a codec switched off, and the switch reaches only codecs already
    // in the list, so it must come second and is thrown again at each install.
    getAdHostImageAppServices()->enableRegisteredCodecs(true);
  }
};

// Compares the whole image with testPixel, the same formula the test codec serves rows from. Row 0
// must be the top row. The first wrong byte ends the check, so a broken image gives one message
// and not thousands.
void expectTestPixels(const HostImage& image, std::int32_t bitsPerPixel) {
  const std::size_t bytesPerPixel = static_cast<std::size_t>(bitsPerPixel / 8);
  // Checked before the loops because they use it as the pixel stride: 32 bits give 4, so channel 1
  // of pixel 2 is byte 9.
  ASSERT_EQ(image.bytesPerPixel(), bytesPerPixel);
  for (std::int32_t y = 0; y < image.height; ++y)
    for (std::int32_t x = 0; x < image.width; ++x)
      for (std::size_t c = 0; c < bytesPerPixel; ++c)
        ASSERT_EQ(image.row(y)[x * bytesPerPixel + c], testPixel(x, y, static_cast<std::int32_t>(c), bitsPerPixel))
            << "x " << x << " y " << y << " channel " << c;
}

// One kind of frame and the host layout it must end up in. PrintTo makes a failure show the short
// name in place of the struct's raw bytes.
struct ReadCase {
  const char* what;         // the frame's kind
  std::int32_t bitsPerPixel; // 8 or 32
  bool bottomUp;            // the frame serves its bottom row first
  PixelModel model;         // the host copy's layout
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.what; }
};

class ReadsEveryRow : public HostImageLoaderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadsEveryRow, IntoTheHostCopyTopRowFirst) {
  const ReadCase& c = GetParam();
  // Not square, so that a height and width swapped anywhere shows.
  ASSERT_TRUE(writeTestImage(m_dir.file("image.tst"), 7, 3, c.bitsPerPixel));
  // Only the row order is set, so every other behaviour keeps its default. In the bottom-up case
  // the codec serves y = 2 first, and the host has to turn the three rows over.
  TestCodec codec({.bottomUpOnly = c.bottomUp});
  install(codec);

  HostImage image;
  ASSERT_EQ(atil_host::loadHostImage({m_dir.wfile("image.tst")}, image), LoadStatus::kOk);
  EXPECT_EQ(image.width, 7);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.model, c.model);
  EXPECT_EQ(image.formatName, "TestFormat");
  EXPECT_EQ(image.path, m_dir.wfile("image.tst"));
  expectTestPixels(image, c.bitsPerPixel);
  // The codec was shown the file's first bytes.
  EXPECT_TRUE(codec.sawHeader());
}

// The last argument names each test after its case, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ReadsEveryRow,
                         ::testing::Values(ReadCase{"Grey", 8, false, PixelModel::kGrey8},
                                           ReadCase{"Colour", 32, false, PixelModel::kRgba32},
                                           ReadCase{"ColourBottomUp", 32, true, PixelModel::kRgba32}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.what); });

// Candidates are tried in order, and one that is empty, missing or a folder is passed over for the
// next. Only when none is left does the load report a file not found.
TEST_F(HostImageLoaderTest, TakesTheActivePathThenTheSourcePath) {
  ASSERT_TRUE(writeTestImage(m_dir.file("active.tst"), 2, 2, 8));
  ASSERT_TRUE(writeTestImage(m_dir.file("source.tst"), 3, 1, 8));
  TestCodec codec;
  install(codec);
  const std::wstring active = m_dir.wfile("active.tst"), source = m_dir.wfile("source.tst");
  const std::wstring missing = m_dir.wfile("missing.tst");
  // The same file as source, spelled with backslashes. The expected path keeps that spelling,
  // since the image reports the candidate as it was given.
  std::wstring backslashed = source;
  for (wchar_t& ch : backslashed)
    if (ch == L'/') ch = L'\\';

  const struct {
    std::vector<std::wstring> candidates;
    LoadStatus status;
    std::wstring loaded;
  } cases[] = {
      {{active, source}, LoadStatus::kOk, active},
      {{missing, source}, LoadStatus::kOk, source},
      {{L"", source}, LoadStatus::kOk, source},
      {{backslashed}, LoadStatus::kOk, backslashed},
      {{m_dir.path().wstring(), source}, LoadStatus::kOk, source},  // a folder is not an image file
      {{missing, L""}, LoadStatus::kFileNotFound, L""},
      {{}, LoadStatus::kFileNotFound, L""},
  };
  for (const auto& c : cases) {
    // A fresh image for each case, so that a failed load shows an empty path and not the one
    // loaded before it.
    HostImage image;
    EXPECT_EQ(atil_host::loadHostImage(c.candidates, image), c.status) << c.candidates.size();
    EXPECT_EQ(image.path, c.loaded);
  }
}

// Both codecs would accept this file, so registration order alone decides. The zero count shows
// that the search stops at the first match and the second is not even asked.
TEST_F(HostImageLoaderTest, FirstCodecThatRecognisesTheFileReadsIt) {
  ASSERT_TRUE(writeTestImage(m_dir.file("image.tst"), 2, 2, 32));
  TestCodec first({.name = u"First"}), second({.name = u"Second"});
  install(first);
  install(second);
  HostImage image;
  ASSERT_EQ(atil_host::loadHostImage({m_dir.wfile("image.tst")}, image), LoadStatus::kOk);
  EXPECT_EQ(image.formatName, "First");
  EXPECT_EQ(second.recogniseCalls(), 0);
}

TEST_F(HostImageLoaderTest, FileNoCodecRecognisesIsNotLoaded) {
  // The text shares three of the four magic bytes and is longer than the 16-byte header, so it is
  // the comparison of the magic that refuses it. The stream is a temporary and closes at the end
  // of this statement, before the load.
  std::ofstream(m_dir.file("noise.tst")) << "TSTX and some more bytes that are not an image";
  TestCodec codec;
  install(codec);
  HostImage image;
  EXPECT_EQ(atil_host::loadHostImage({m_dir.wfile("noise.tst")}, image), LoadStatus::kNotRecognised);
  EXPECT_EQ(codec.recogniseCalls(), 1);
  EXPECT_TRUE(image.empty());
}

// One fault and the status it must lead to. The depth is part of the case because some faults show
// up only at a certain number of bytes per pixel.
struct FailureCase {
  const char* what;            // how the codec goes wrong
  TestCodecBehaviour codec;    // the faulty codec
  std::int32_t bitsPerPixel;   // of the file it reads
  LoadStatus status;           // what the host reports
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }
};

class LoadFailure : public HostImageLoaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadFailure, ReportsItLeavesTheImageAloneAndDestroysEverything) {
  const FailureCase& c = GetParam();
  ASSERT_TRUE(writeTestImage(m_dir.file("image.tst"), 6, 4, c.bitsPerPixel));
  TestCodec codec(c.codec);
  install(codec);

  HostImage image;
  // Marks left in the image beforehand, which a loader that writes its output before it has
  // succeeded would overwrite.
  image.width = 99;
  image.formatName = "earlier";
  EXPECT_EQ(atil_host::loadHostImage({m_dir.wfile("image.tst")}, image), c.status)
      << atil_host::loadStatusName(c.status);
  EXPECT_EQ(image.width, 99);
  EXPECT_EQ(image.formatName, "earlier");
  EXPECT_TRUE(image.empty());
  // The fixture checks that no file, frame or iterator is left alive.
}

// Each case must trip one check and pass those before it. The file is 6 by 4, so a delta of -1
// claims 5 bytes for a 6-byte grey row, and a delta of 4 claims 28 for a 24-byte colour row. An
// override of 6 makes the frame 6 by 6: the row size still fits, and only the count, 4 against 6,
// is wrong. TooManyBytes stays within the side limit and fails on the total at four bytes a pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailure,
    ::testing::Values(
        FailureCase{"OpenFails", {.failOpen = true}, 32, LoadStatus::kOpenFailed},
        FailureCase{"OpenThrows", {.throwInOpen = true}, 32, LoadStatus::kCodecFault},
        FailureCase{"NoFrame", {.noFrame = true}, 32, LoadStatus::kNoFrame},
        FailureCase{"NoIterator", {.noIterator = true}, 32, LoadStatus::kNoRowIterator},
        FailureCase{"SizeUnknown", {.unknownSize = true}, 32, LoadStatus::kBadSize},
        FailureCase{"ZeroSize", {.sizeOverride = 0}, 32, LoadStatus::kBadSize},
        FailureCase{"SideTooLong", {.sizeOverride = atil_host::kMaxImageSide + 1}, 8, LoadStatus::kBadSize},
        FailureCase{"TooManyBytes", {.sizeOverride = atil_host::kMaxImageSide}, 32, LoadStatus::kBadSize},
        FailureCase{"ModelCodesDisagree", {.wrongChannels = true}, 8, LoadStatus::kUnsupportedDataModel},
        FailureCase{"NoRowOrder", {.noRowOrder = true}, 32, LoadStatus::kUnsupportedRowOrder},
        FailureCase{"RowsEndEarly", {.rowsBeforeEnd = 2}, 32, LoadStatus::kRowsEnded},
        FailureCase{"ShortRows", {.rowSizeDelta = -1}, 8, LoadStatus::kRowSizeMismatch},
        FailureCase{"LongRows", {.rowSizeDelta = 4}, 32, LoadStatus::kRowSizeMismatch},
        FailureCase{"FewerRows", {.rowCountDelta = -1}, 32, LoadStatus::kRowCountMismatch},
        // The frame claims more rows than the iterator serves.
        FailureCase{"FrameTallerThanIterator", {.sizeOverride = 6}, 8, LoadStatus::kRowCountMismatch}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace atiltest
