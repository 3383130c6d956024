// The host's built-in BMP and PNG readers, through the host's image loading,
// and the host's BMP writer.
#include "atil/bmp_writer.h"
#include "atil/host_image_loader.h"
#include "atil/image_format_codec.h"
#include "atil_fixture.h"

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace atiltest {
namespace {

using atil_host::HostImage;
using atil_host::LoadStatus;
using atil_host::PixelModel;
using Bytes = std::vector<std::uint8_t>;

using BuiltInCodecsTest = AtilFixture;

// RGBA test pixels, top row first, alpha 255.
Bytes rgbaPattern(std::int32_t width, std::int32_t height) {
  // The pixel at x 2, y 1 is 82, 52, 195, 255. Up to the 7 columns and 4 rows used here no value
  // wraps, and the channels change with x and y, so a swap of rows, columns or channels shows.
  Bytes rgba;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 40 + y), static_cast<std::uint8_t>(y * 50 + x),
                               static_cast<std::uint8_t>(255 - x * 30), 255});
  return rgba;
}

// Writes the lowest byte first: 0x0102 in two bytes is stored as 02 01. The vector must already
// reach at + size, as nothing here makes it longer.
void putLe(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A BMP made byte by byte, independently of the host's writer.
struct BmpMaking {
  std::int32_t width;           // pixels in a row
  std::int32_t height;          // rows
  bool topDown = false;         // negative height, top row stored first
  // Changes the header field only; the pixels are stored as 24-bit whatever it says.
  std::uint16_t bitsPerPixel = 24;  // as the header says
  std::uint32_t compression = 0;    // 0: none
  // Also sets where the pixels start, 14 bytes of file header further on.
  std::uint32_t infoSize = 40;  // 124 for a version 5 header
  std::size_t cutBytes = 0;     // bytes dropped from the end
};

// The pixels must hold width * height * 4 bytes, top row first. A shape with another depth or a
// compression gives a file whose header does not match its pixels, which serves the cases that
// must be refused.
Bytes makeBmp(const BmpMaking& shape, const Bytes& rgba) {
  // Rounds a row up to a multiple of four bytes: 5 pixels take 15 and are stored in 16, 4 pixels
  // take 12 and need no padding.
  const std::size_t stride = (static_cast<std::size_t>(shape.width) * 3 + 3) / 4 * 4;
  // 54 for the usual 40-byte header and 138 for the 124-byte one.
  const std::size_t offset = 14 + shape.infoSize;
  // Filled with zeros, so the row padding and the header fields not set below are 0.
  Bytes bytes(offset + stride * static_cast<std::size_t>(shape.height), 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  putLe(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
  putLe(bytes, 10, static_cast<std::uint32_t>(offset), 4);
  // The fields sit where a 40-byte header has them. With an infoSize of 12 the pixels start at 26
  // and overwrite the fields from there on.
  putLe(bytes, 14, shape.infoSize, 4);
  putLe(bytes, 18, static_cast<std::uint32_t>(shape.width), 4);
  // A top-down file has its height negated: 3 rows become -3, stored as FD FF FF FF.
  putLe(bytes, 22, static_cast<std::uint32_t>(shape.topDown ? -shape.height : shape.height), 4);
  // Colour planes, which the format fixes at 1.
  putLe(bytes, 26, 1, 2);
  putLe(bytes, 28, shape.bitsPerPixel, 2);
  putLe(bytes, 30, shape.compression, 4);
  for (std::int32_t y = 0; y < shape.height; ++y) {
    // In a bottom-up file of 3 rows, the top row is stored as row 2 and the bottom one as row 0.
    std::size_t stored = static_cast<std::size_t>(shape.topDown ? y : shape.height - 1 - y);
    // BMP stores blue, green, red, so channel c takes RGBA channel 2 - c. Alpha is dropped.
    for (std::int32_t x = 0; x < shape.width; ++x)
      for (int c = 0; c < 3; ++c)
        bytes[offset + stored * stride + static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] =
            rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(shape.width) + static_cast<std::size_t>(x)) * 4 +
                 static_cast<std::size_t>(2 - c)];
  }
  // Cut last, so the size in the header still speaks of the whole file. cutBytes must not exceed
  // the size, or the unsigned subtraction wraps.
  bytes.resize(bytes.size() - shape.cutBytes);
  return bytes;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  // Binary mode keeps line-end bytes as they are. The stream is a temporary, so the file is
  // flushed and closed when the statement ends.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives no bytes, so a size check on the result catches it.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a PNG with libpng's simplified interface; false on failure.
bool writePng(const std::string& path, png_uint_32 width, png_uint_32 height, png_uint_32 format, const void* data,
              const void* colormap = nullptr, png_uint_32 colormapEntries = 0) {
  // libpng wants the structure zeroed and its version set before any call. The row stride of 0
  // passed below means rows packed without gaps.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colormapEntries;
  return png_image_write_to_file(&image, path.c_str(), 0, data, 0, colormap) != 0;
}

// Copies the pixels, so the result can be compared as a whole. The image must be loaded.
Bytes pixelsOf(const HostImage& image) { return Bytes(image.pixels.get(), image.pixels.get() + image.byteCount()); }

TEST_F(BuiltInCodecsTest, WriterStoresBgrRowsBottomUpPaddedToFourBytes) {
  const Bytes red = {255, 0, 0, 255};
  ASSERT_TRUE(atil_host::writeBmp24(m_dir.wfile("red.bmp"), 1, 1, red.data()));
  Bytes file = readFile(m_dir.file("red.bmp"));
  // 54 bytes of headers, then one row: 3 bytes of pixel and 1 of padding.
  ASSERT_EQ(file.size(), 58u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 2), (Bytes{'B', 'M'}));
  // Red is 255, 0, 0 in RGBA and so 0, 0, 255 in the file, followed by the padding byte.
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{0, 0, 255, 0}));
  // Bits per pixel, then the positive height of a bottom-up file.
  EXPECT_EQ(file[28], 24);
  EXPECT_EQ(file[22], 1);

  const Bytes five = rgbaPattern(5, 2), four = rgbaPattern(4, 2);
  ASSERT_TRUE(atil_host::writeBmp24(m_dir.wfile("five.bmp"), 5, 2, five.data()));
  ASSERT_TRUE(atil_host::writeBmp24(m_dir.wfile("four.bmp"), 4, 2, four.data()));
  // Same rows as a bitmap made byte by byte (the headers differ only in optional fields).
  const Bytes written = readFile(m_dir.file("five.bmp")), made = makeBmp({5, 2}, five);
  // Five pixels need padding to 16 bytes a row; the four-pixel file below needs none and has 12.
  ASSERT_EQ(written.size(), 54u + 2 * 16);
  // Only the pixel part is compared, which begins at 54 in both files.
  EXPECT_EQ(Bytes(written.begin() + 54, written.end()), Bytes(made.begin() + 54, made.end()));
  EXPECT_EQ(readFile(m_dir.file("four.bmp")).size(), 54u + 2 * 12);

  // A folder that does not exist is not created, and a zero width or null pixels are refused too.
  EXPECT_FALSE(atil_host::writeBmp24(m_dir.wfile("no/such/folder.bmp"), 1, 1, red.data()));
  EXPECT_FALSE(atil_host::writeBmp24(m_dir.wfile("empty.bmp"), 0, 1, red.data()));
  EXPECT_FALSE(atil_host::writeBmp24(m_dir.wfile("null.bmp"), 1, 1, nullptr));
}

struct BmpCase {
  const char* what;  // how the file was made
  // When the writer makes the file, only the width, the height and topDown are used.
  BmpMaking shape;      // its layout, for hand-made files
  bool byWriter;     // written by the host's writer instead
  const char* name;  // the file's name
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
  // raw bytes.
  friend void PrintTo(const BmpCase& c, std::ostream* out) { *out << c.what; }
};

// Keeps the fixture's reset and its check for live objects around every case.
class BmpReading : public BuiltInCodecsTest, public ::testing::WithParamInterface<BmpCase> {};

TEST_P(BmpReading, GivesTheRgbaPixelsTopRowFirst) {
  const BmpCase& c = GetParam();
  const Bytes rgba = rgbaPattern(c.shape.width, c.shape.height);
  // Files from both makers are read, so a mistake shared by the host's writer and reader would
  // still show in the hand-made ones.
  if (c.byWriter)
    ASSERT_TRUE(atil_host::writeBmp24(m_dir.wfile(c.name), c.shape.width, c.shape.height, rgba.data(), c.shape.topDown));
  else
    writeFile(m_dir.file(c.name), makeBmp(c.shape, rgba));

  HostImage image;
  ASSERT_EQ(atil_host::loadHostImage({m_dir.wfile(c.name)}, image), LoadStatus::kOk);
  EXPECT_EQ(image.formatName, "BMP");
  EXPECT_EQ(image.model, PixelModel::kRgba32);
  EXPECT_EQ(image.width, c.shape.width);
  EXPECT_EQ(image.height, c.shape.height);
  EXPECT_EQ(pixelsOf(image), rgba);
}

// The names must be valid in a test name, so they hold letters and digits only. In the last case a
// BMP is called a.png and must still be reported as BMP.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpReading,
    ::testing::Values(BmpCase{"BottomUp", {5, 3}, false, "a.bmp"},
                      BmpCase{"TopDown", {5, 3, true}, false, "a.bmp"},
                      BmpCase{"Version5Header", {3, 4, false, 24, 0, 124}, false, "a.bmp"},
                      BmpCase{"WriterBottomUp", {7, 2}, true, "a.bmp"},
                      BmpCase{"WriterTopDown", {7, 2, true}, true, "a.bmp"},
                      BmpCase{"ByContentNotName", {2, 2}, false, "a.png"}),
    [](const ::testing::TestParamInfo<BmpCase>& info) { return std::string(info.param.what); });

struct UnreadCase {
  const char* what;   // what is wrong with the file
  Bytes bytes;        // the file
  LoadStatus status;  // the host's answer
  friend void PrintTo(const UnreadCase& c, std::ostream* out) { *out << c.what; }
};

class UnreadableFile : public BuiltInCodecsTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadableFile, IsNotLoaded) {
  // The name has no extension, so the codecs have only the content to go by.
  writeFile(m_dir.file("image"), GetParam().bytes);
  HostImage image;
  EXPECT_EQ(atil_host::loadHostImage({m_dir.wfile("image")}, image), GetParam().status);
  // A failed load must not leave half an image behind.
  EXPECT_TRUE(image.empty());
}

// A PNG of noise, so that its compressed data is long enough to cut.
Bytes noisyPng() {
  // 64 x 64 pixels of three bytes make 12288 bytes, and noise hardly compresses, so plenty is left
  // after the cut at 4000.
  const std::uint32_t side = 64;
  Bytes rgb(side * side * 3);
  // A fixed start gives the same noise, and so the same file, on every run.
  std::uint32_t state = 12345;
  for (std::uint8_t& value : rgb) {
    state = state * 1103515245 + 12345;
    // Takes higher bits of the state, because the lowest bits of such a generator repeat after a
    // few steps.
    value = static_cast<std::uint8_t>(state >> 16);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = side;
  image.height = side;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // A macro that takes the image and the size by name, unlike the write below, which wants
  // pointers. It encodes once just to learn the size.
  png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr);
  Bytes png(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0) png.clear();
  // The write sets size to the bytes it really used, and the buffer is fitted to that.
  png.resize(size);
  return png;
}

Bytes cut(Bytes bytes, std::size_t keep) {
  // Only ever shortens: keep is a limit, so a shorter input stays as it is.
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// The status tells how far the host got. Bad or short BMP headers are not recognised; good ones
// with a pixel byte missing fail at opening. A PNG with only its 8 signature bytes is recognised
// but does not open, and one cut inside its data opens but gives no row iterator.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFile,
    ::testing::Values(
        UnreadCase{"Bmp8Bit", makeBmp({4, 2, false, 8}, rgbaPattern(4, 2)), LoadStatus::kNotRecognised},
        UnreadCase{"Bmp32Bit", makeBmp({4, 2, false, 32}, rgbaPattern(4, 2)), LoadStatus::kNotRecognised},
        UnreadCase{"BmpCompressed", makeBmp({4, 2, false, 24, 1}, rgbaPattern(4, 2)), LoadStatus::kNotRecognised},
        UnreadCase{"BmpCoreHeader", makeBmp({4, 2, false, 24, 0, 12}, rgbaPattern(4, 2)), LoadStatus::kNotRecognised},
        UnreadCase{"BmpPixelsCut", makeBmp({4, 2, false, 24, 0, 40, 1}, rgbaPattern(4, 2)), LoadStatus::kOpenFailed},
        UnreadCase{"BmpHeadersCut", cut(makeBmp({4, 2}, rgbaPattern(4, 2)), 40), LoadStatus::kNotRecognised},
        UnreadCase{"PngSignatureOnly", cut(noisyPng(), 8), LoadStatus::kOpenFailed},
        UnreadCase{"PngDataCut", cut(noisyPng(), 4000), LoadStatus::kNoRowIterator},
        UnreadCase{"Empty", Bytes{}, LoadStatus::kNotRecognised}),
    [](const ::testing::TestParamInfo<UnreadCase>& info) { return std::string(info.param.what); });

struct PngCase {
  const char* what;       // the file's colour type
  png_uint_32 format;     // the simplified-API format it is written in
  // Also picks the rule in expectedPixel for spreading the channels.
  std::size_t channels;   // bytes a pixel in the written data
  PixelModel model;       // how the host keeps it
  friend void PrintTo(const PngCase& c, std::ostream* out) { *out << c.what; }
};

class PngReading : public BuiltInCodecsTest, public ::testing::WithParamInterface<PngCase> {};

// The host's pixel for written channels: grey spread to R, G and B, alpha 255 when absent.
Bytes expectedPixel(const std::uint8_t* written, const PngCase& c) {
  // Checked before the channel count, because grey without alpha stays at one byte a pixel.
  if (c.model == PixelModel::kGrey8) return {written[0]};
  // Grey with alpha 7, 90 becomes 7, 7, 7, 90.
  switch (c.channels) {
    case 2: return {written[0], written[0], written[0], written[1]};
    case 3: return {written[0], written[1], written[2], 255};
    default: return {written[0], written[1], written[2], written[3]};
  }
}

TEST_P(PngReading, GreyStaysGreyAndEverythingElseBecomesRgba) {
  const PngCase& c = GetParam();
  const std::uint32_t width = 5, height = 3;
  Bytes written(width * height * c.channels);
  // 37 is odd, so the values do not repeat within 256 bytes, and the largest case has 60. Alpha
  // varies too, so colours altered by it would show.
  for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i * 37 + 11);
  ASSERT_TRUE(writePng(m_dir.file("image.png"), width, height, c.format, written.data()));

  HostImage loaded;
  ASSERT_EQ(atil_host::loadHostImage({m_dir.wfile("image.png")}, loaded), LoadStatus::kOk);
  EXPECT_EQ(loaded.formatName, "PNG");
  EXPECT_EQ(loaded.model, c.model);
  ASSERT_EQ(loaded.width, 5);
  ASSERT_EQ(loaded.height, 3);
  Bytes expected;
  for (std::size_t p = 0; p < width * height; ++p) {
    // p counts pixels in the written file, so its first byte is at p times the channels: pixel 4
    // of an RGB file starts at 12.
    Bytes pixel = expectedPixel(&written[p * c.channels], c);
    expected.insert(expected.end(), pixel.begin(), pixel.end());
  }
  EXPECT_EQ(pixelsOf(loaded), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PngReading,
                         ::testing::Values(PngCase{"Grey", PNG_FORMAT_GRAY, 1, PixelModel::kGrey8},
                                           PngCase{"GreyAlpha", PNG_FORMAT_GA, 2, PixelModel::kRgba32},
                                           PngCase{"Rgb", PNG_FORMAT_RGB, 3, PixelModel::kRgba32},
                                           PngCase{"Rgba", PNG_FORMAT_RGBA, 4, PixelModel::kRgba32}),
                         [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.what); });

TEST_F(BuiltInCodecsTest, PalettePngBecomesRgba) {
  // Two entries of three bytes: 10, 20, 30 and 200, 100, 0. The pixels written below are indices
  // into them, and the palette has no alpha, so 255 is expected.
  const png_byte palette[] = {10, 20, 30, 200, 100, 0};
  const Bytes indices = {0, 1, 1, 0};
  ASSERT_TRUE(writePng(m_dir.file("palette.png"), 2, 2, PNG_FORMAT_RGB_COLORMAP, indices.data(), palette, 2));
  HostImage loaded;
  ASSERT_EQ(atil_host::loadHostImage({m_dir.wfile("palette.png")}, loaded), LoadStatus::kOk);
  EXPECT_EQ(loaded.model, PixelModel::kRgba32);
  EXPECT_EQ(pixelsOf(loaded), (Bytes{10, 20, 30, 255, 200, 100, 0, 255, 200, 100, 0, 255, 10, 20, 30, 255}));
}

// Goes through the codec's own interfaces instead of loadHostImage, since rewinding cannot be seen
// from a finished image.
TEST_F(BuiltInCodecsTest, ReleasedIteratorServesItsRowsAgain) {
  const Bytes rgba = rgbaPattern(3, 2);
  ASSERT_TRUE(atil_host::writeBmp24(m_dir.wfile("image.bmp"), 3, 2, rgba.data()));
  ASSERT_TRUE(writePng(m_dir.file("image.png"), 3, 2, PNG_FORMAT_RGBA, rgba.data()));
  for (const char* name : {"BMP", "PNG"}) {
    Atil::ImageFormatCodec* codec = atil_test::builtInCodec(name);
    ASSERT_NE(codec, nullptr);
    Atil::FileSpecifier file(m_dir.wfile(std::string("image.") + (name[0] == 'B' ? "bmp" : "png")));
    // File, frame and rows are locals made in this order, so they are destroyed in reverse, each
    // before the one it came from.
    std::unique_ptr<Atil::ReadImageFileInterface> opened = codec->open(&file);
    ASSERT_NE(opened, nullptr) << name;
    std::unique_ptr<Atil::ReadImageFileFrameInterface> frame = opened->frame(0);
    ASSERT_NE(frame, nullptr) << name;
    std::unique_ptr<Atil::RowIteratorInterface> rows = frame->rowIterator();
    ASSERT_NE(rows, nullptr) << name;
    Atil::RowBuffer row(rows->rowSize());
    // Moves off the first row, so that a release that did not rewind would give the second row
    // below.
    rows->advance();
    rows->release();  // back to the first stored row, buffers freed
    rows->copyRow(&row);
    // Stored first: the bottom row of the bottom-up BMP, the top row of the PNG.
    const std::size_t firstRow = name[0] == 'B' ? 1 : 0;
    // A row of three RGBA pixels is 12 bytes, so the BMP's bottom row is bytes 12 to 23 of the
    // pattern and the PNG's top row is bytes 0 to 11.
    EXPECT_EQ(Bytes(row.bytes(), row.bytes() + 12), Bytes(rgba.begin() + 12 * firstRow, rgba.begin() + 12 * (firstRow + 1)))
        << name;
    // One byte less than the row needs, so the copy must leave the whole buffer at zero instead of
    // filling in part of it.
    Atil::RowBuffer small(11);
    rows->copyRow(&small);
    EXPECT_EQ(Bytes(small.bytes(), small.bytes() + 11), Bytes(11, 0)) << name << ": a row that does not fit is not written";
  }
}

}  // namespace
}  // namespace atiltest
