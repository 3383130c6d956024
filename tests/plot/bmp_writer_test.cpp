// The plot tiles' 24-bit BMP writer: the bytes of the file, what the host's
// own BMP reader makes of it, and what it never writes through.
#include "arx/arx.h"
#include "arx/host_images.h"
#include "plot/bmp_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// width x height pixels whose every byte differs, alpha included.
std::vector<std::uint8_t> distinctPixels(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return rgba;
}

class BmpWriter : public ::testing::Test {
 protected:
  testsupport::TempDir dir;  // the test's files
};

TEST_F(BmpWriter, OneRedPixelIsAFiftyEightByteFile) {
  const std::uint8_t red[] = {255, 0, 0, 255};
  ASSERT_TRUE(writeBmp24(dir.wfile("red.bmp"), red, 1, 1));
  const auto b = fileBytes(dir.file("red.bmp"));
  ASSERT_EQ(b.size(), 58u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(u32(b, 2), 58u) << "file size";
  EXPECT_EQ(u32(b, 10), 54u) << "pixel offset";
  EXPECT_EQ(u32(b, 14), 40u) << "information header size";
  EXPECT_EQ(u32(b, 18), 1u);
  EXPECT_EQ(u32(b, 22), 1u) << "positive height: rows bottom-up";
  EXPECT_EQ(b[26] | b[27] << 8, 1) << "planes";
  EXPECT_EQ(b[28] | b[29] << 8, 24) << "bits per pixel";
  EXPECT_EQ(u32(b, 30), 0u) << "no compression";
  EXPECT_EQ(u32(b, 46), 0u) << "no colour table";
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54, b.end()), (std::vector<std::uint8_t>{0, 0, 255, 0}));
}

// Rows padded to 4 bytes, bottom-up, blue green red; alpha never in the file.
// Widths around the converter's groups of pixels and their remainders, and a
// picture of more rows than one write holds (a megabyte), the last write short.
TEST_F(BmpWriter, RowsArePaddedBottomUpWithoutAlpha) {
  struct Case {
    int width;
    int height;
    std::size_t rowBytes;
  };
  for (Case c : {Case{5, 3, 16}, Case{4, 2, 12}, Case{1, 2, 4}, Case{3, 1, 12}, Case{7, 4, 24},
                 Case{11, 2, 36}, Case{19, 3, 60}, Case{21, 2, 64}, Case{4101, 100, 12304}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const auto rgba = distinctPixels(c.width, c.height);
    std::string name = "w";  // built step by step: the optimiser misreads a chain of + on strings
    name += std::to_string(c.width);
    name += ".bmp";
    ASSERT_TRUE(writeBmp24(dir.wfile(name), rgba.data(), c.width, c.height));
    const auto b = fileBytes(dir.file(name));
    ASSERT_EQ(b.size(), 54 + c.rowBytes * c.height);
    EXPECT_EQ(u32(b, 2), b.size());
    EXPECT_EQ(u32(b, 34), c.rowBytes * c.height) << "image size";
    for (int stored = 0; stored < c.height; ++stored) {
      const int y = c.height - 1 - stored;
      const std::uint8_t* row = &b[54 + stored * c.rowBytes];
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * c.width + x) * 4];
        ASSERT_EQ(row[3 * x], px[2]) << x << "," << y;
        ASSERT_EQ(row[3 * x + 1], px[1]) << x << "," << y;
        ASSERT_EQ(row[3 * x + 2], px[0]) << x << "," << y;
      }
      for (std::size_t pad = 3 * c.width; pad < c.rowBytes; ++pad) ASSERT_EQ(row[pad], 0) << "padding of row " << y;
    }
  }
}

TEST_F(BmpWriter, TheHostsOwnBmpReaderReadsItBack) {
  for (int width : {1, 2, 3, 4, 5, 33}) {
    SCOPED_TRACE(width);
    const int height = 7;
    auto rgba = distinctPixels(width, height);
    const std::wstring path = dir.wfile("back" + std::to_string(width) + ".bmp");
    ASSERT_TRUE(writeBmp24(path, rgba.data(), width, height));
    AcDbRasterImageDef definition;
    definition.setSourceFileName(path.c_str());
    ASSERT_EQ(definition.load(), Acad::eOk);
    auto copy = arx_host::hostImage(&definition);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->width, width);
    ASSERT_EQ(copy->height, height);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the file has no alpha
    EXPECT_EQ(copy->pixels, rgba);
  }
}

TEST_F(BmpWriter, TheFileIsTheOwnersOnly) {
  const std::uint8_t px[] = {1, 2, 3, 4};
  const mode_t old = umask(0);
  const bool written = writeBmp24(dir.wfile("own.bmp"), px, 1, 1);
  umask(old);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(stat(dir.file("own.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Whatever holds the name already stays as it was, and the write fails.
TEST_F(BmpWriter, NeverWritesThroughWhatIsAtItsPath) {
  const std::uint8_t px[] = {1, 2, 3, 4};
  std::ofstream(dir.file("victim.txt")) << "someone else's";
  std::ofstream(dir.file("planted.bmp")) << "planted";
  std::filesystem::create_symlink(dir.path() / "victim.txt", dir.path() / "link.bmp");
  std::filesystem::create_symlink(dir.path() / "nowhere.txt", dir.path() / "dangling.bmp");
  for (const char* name : {"planted.bmp", "link.bmp", "dangling.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(writeBmp24(dir.wfile(name), px, 1, 1));
  }
  EXPECT_EQ(fileBytes(dir.file("victim.txt")), (std::vector<std::uint8_t>{'s', 'o', 'm', 'e', 'o', 'n', 'e', ' ', 'e',
                                                                          'l', 's', 'e', '\'', 's'}));
  EXPECT_EQ(fileBytes(dir.file("planted.bmp")).size(), 7u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.bmp"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere.txt")) << "a dangling link is not followed";
}

TEST_F(BmpWriter, FailuresLeaveNoFile) {
  const std::uint8_t px[] = {1, 2, 3, 4};
  EXPECT_FALSE(writeBmp24(dir.wfile("missing/folder.bmp"), px, 1, 1));
  EXPECT_FALSE(writeBmp24(dir.wfile("zero.bmp"), px, 0, 1));
  EXPECT_FALSE(writeBmp24(dir.wfile("null.bmp"), nullptr, 1, 1));
  EXPECT_FALSE(writeBmp24(L"", px, 1, 1));
  // Larger than the header's 32-bit size field can state: refused before any file.
  EXPECT_FALSE(writeBmp24(dir.wfile("huge.bmp"), px, 40000, 40000));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
