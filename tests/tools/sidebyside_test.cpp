// sidebyside end to end: pictures made here are placed side by side, each
// pixel kept as it was, each under its caption; --crop takes the same part of
// each; bad input ends with a message, a non-zero exit and no output file.
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cstdlib>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// An RGB picture as the tests make and read them.
struct Rgb {
  int width = 0, height = 0;         // pixels
  std::vector<std::uint8_t> pixels;  // packed RGB, top row first
  bool grey = false;                 // read from a PNG without colour
  const std::uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

Rgb makePicture(int w, int h, const std::function<std::array<int, 3>(int, int)>& colour) {
  Rgb picture{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto c = colour(x, y);
      for (int k = 0; k < 3; ++k) picture.pixels[(static_cast<size_t>(y) * w + x) * 3 + k] = static_cast<std::uint8_t>(c[k]);
    }
  return picture;
}

void writePng(const Rgb& picture, const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr)) << image.message;
}

std::optional<Rgb> readPng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  Rgb picture;
  picture.grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

// Where `part` lies in `sheet` pixel for pixel: the upper-left corner of the
// first place that matches, found by its first pixel and checked whole.
std::optional<std::array<int, 2>> find(const Rgb& sheet, const Rgb& part) {
  for (int y = 0; y + part.height <= sheet.height; ++y)
    for (int x = 0; x + part.width <= sheet.width; ++x) {
      bool match = true;
      for (int py = 0; py < part.height && match; ++py)
        match = std::memcmp(sheet.at(x, y + py), part.at(0, py), static_cast<size_t>(part.width) * 3) == 0;
      if (match) return std::array<int, 2>{x, y};
    }
  return std::nullopt;
}

bool isWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// Columns [x0, x1) of rows [y0, y1) hold some caption ink (dark pixels).
bool hasInk(const Rgb& sheet, int x0, int x1, int y0, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (sheet.at(x, y)[0] < 128) return true;
  return false;
}

struct ToolRun {
  int exitCode = -1;  // the tool's exit status
  std::string err;    // what it wrote to stderr
};

class SideBySide : public ::testing::Test {
 protected:
  ToolRun run(const std::string& args) {
    const std::string command =
        std::string("'") + SIDEBYSIDE_PATH + "' " + args + " >/dev/null 2>'" + dir.file("err.txt") + "'";
    const int status = std::system(command.c_str());
    ToolRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::FILE* f = std::fopen(dir.file("err.txt").c_str(), "rb");
    if (f != nullptr) {
      char buffer[4096];
      result.err.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
      std::fclose(f);
    }
    return result;
  }
  std::string path(const std::string& name) const { return "'" + dir.file(name) + "'"; }

  testsupport::TempDir dir;
};

// Two pictures in colours found nowhere else: a wide short one and a narrow tall one.
Rgb leftPicture() {
  return makePicture(40, 30, [](int x, int y) { return std::array<int, 3>{x * 6, y * 8, 200}; });
}
Rgb rightPicture() {
  return makePicture(20, 50, [](int x, int y) { return std::array<int, 3>{90, x * 12, y * 5}; });
}

TEST_F(SideBySide, PlacesEachPictureUnchangedUnderItsCaptionLeftToRightTopAligned) {
  const Rgb left = leftPicture(), right = rightPicture();
  writePng(left, dir.file("left.png"));
  writePng(right, dir.file("right.png"));
  const ToolRun r = run(path("pair.png") + " " + path("left.png") + " 'host copy' " + path("right.png") + " 'deep'");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const auto sheet = readPng(dir.file("pair.png"));
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->grey);
  const auto l = find(*sheet, left), rr = find(*sheet, right);
  ASSERT_TRUE(l) << "the left picture is not on the sheet pixel for pixel";
  ASSERT_TRUE(rr) << "the right picture is not on the sheet pixel for pixel";
  EXPECT_GE((*rr)[0], (*l)[0] + left.width + 1) << "the pictures touch or overlap";
  EXPECT_EQ((*l)[1], (*rr)[1]) << "not top-aligned";
  EXPECT_TRUE(hasInk(*sheet, (*l)[0], (*l)[0] + left.width, 0, (*l)[1])) << "no caption above the left picture";
  EXPECT_TRUE(hasInk(*sheet, (*rr)[0], (*rr)[0] + right.width, 0, (*rr)[1])) << "no caption above the right picture";
  // Beneath the shorter picture and around both: the white sheet, with a margin.
  for (int y = (*l)[1] + left.height; y < sheet->height; ++y)
    for (int x = (*l)[0]; x < (*l)[0] + left.width; ++x) ASSERT_TRUE(isWhite(sheet->at(x, y))) << x << "," << y;
  EXPECT_GE((*l)[0], 1);
  EXPECT_GE(sheet->width - ((*rr)[0] + right.width), 1);
  EXPECT_GE(sheet->height - ((*rr)[1] + right.height), 1);
}

TEST_F(SideBySide, CropTakesTheSameRectangleOfEachPictureClippedToIt) {
  const Rgb left = leftPicture(), right = rightPicture();
  writePng(left, dir.file("left.png"));
  writePng(right, dir.file("right.png"));
  // 15 x 25 at (5, 20): all of it inside the right picture, only 10 rows of it inside the left one.
  const ToolRun r = run("--crop 5,20,15,25 " + path("crop.png") + " " + path("left.png") + " a " + path("right.png") + " b");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto sheet = readPng(dir.file("crop.png"));
  ASSERT_TRUE(sheet);

  const Rgb leftPart = makePicture(15, 10, [](int x, int y) { return std::array<int, 3>{(x + 5) * 6, (y + 20) * 8, 200}; });
  const Rgb rightPart = makePicture(15, 25, [](int x, int y) { return std::array<int, 3>{90, (x + 5) * 12, (y + 20) * 5}; });
  ASSERT_TRUE(find(*sheet, leftPart));
  ASSERT_TRUE(find(*sheet, rightPart));
  // Nothing from outside the rectangle: the left picture's row 19 is not there.
  const Rgb leftAbove = makePicture(15, 1, [](int x, int) { return std::array<int, 3>{(x + 5) * 6, 19 * 8, 200}; });
  EXPECT_FALSE(find(*sheet, leftAbove));
  EXPECT_LT(sheet->width, 2 * 15 + 60) << "the whole pictures were placed";
}

TEST_F(SideBySide, GreyPicturesGiveAGreyFileColourOnesAColourFile) {
  const Rgb grey = makePicture(30, 20, [](int x, int y) { const int v = (x * 7 + y * 3) % 256; return std::array<int, 3>{v, v, v}; });
  const Rgb tinted = makePicture(30, 20, [](int x, int y) { const int v = (x * 7 + y * 3) % 256; return std::array<int, 3>{v, v, x == 29 && y == 19 ? v ^ 1 : v}; });
  writePng(grey, dir.file("grey.png"));
  writePng(tinted, dir.file("tinted.png"));
  ASSERT_EQ(run(path("g.png") + " " + path("grey.png") + " a " + path("grey.png") + " b").exitCode, 0);
  ASSERT_EQ(run(path("c.png") + " " + path("grey.png") + " a " + path("tinted.png") + " b").exitCode, 0);
  const auto g = readPng(dir.file("g.png")), c = readPng(dir.file("c.png"));
  ASSERT_TRUE(g && c);
  EXPECT_TRUE(g->grey);
  EXPECT_TRUE(find(*g, grey));
  EXPECT_FALSE(c->grey) << "one pixel off grey must keep the file in colour";
  EXPECT_TRUE(find(*c, tinted));
}

struct BadCall {
  const char* name;  // the case
  const char* args;  // after the tool's name; {dir} stands for the test's folder
  int exitCode;      // 2 for usage errors, 1 for failures
  const char* says;  // part of the message on stderr
};

void PrintTo(const BadCall& call, std::ostream* os) { *os << call.name; }

class SideBySideRefuses : public SideBySide, public ::testing::WithParamInterface<BadCall> {};

TEST_P(SideBySideRefuses, WithAMessageAndNoOutputFile) {
  writePng(leftPicture(), dir.file("left.png"));
  std::filesystem::create_directory(dir.file("folder"));
  std::string args = GetParam().args;
  for (size_t at; (at = args.find("{dir}")) != std::string::npos;) args.replace(at, 5, dir.path().string());
  std::FILE* text = std::fopen(dir.file("text.png").c_str(), "wb");
  ASSERT_NE(text, nullptr);
  std::fputs("not a picture", text);
  std::fclose(text);

  const ToolRun r = run(args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SideBySideRefuses,
    ::testing::Values(
        BadCall{"OnePicture", "{dir}/out.png {dir}/left.png a", 2, "at least two pictures"},
        BadCall{"CaptionMissing", "{dir}/out.png {dir}/left.png a {dir}/left.png", 2, "each followed by its caption"},
        BadCall{"CropNotFourNumbers", "--crop 1,2,3 {dir}/out.png {dir}/left.png a {dir}/left.png b", 2, "--crop"},
        BadCall{"CropEmpty", "--crop 1,2,0,3 {dir}/out.png {dir}/left.png a {dir}/left.png b", 2, "positive width"},
        BadCall{"CropOutsideThePictures", "--crop 500,0,10,10 {dir}/out.png {dir}/left.png a {dir}/left.png b", 1,
                "outside the picture"},
        BadCall{"MissingPicture", "{dir}/out.png {dir}/left.png a {dir}/none.png b", 1, "none.png"},
        BadCall{"NotAPicture", "{dir}/out.png {dir}/left.png a {dir}/text.png b", 1, "text.png"},
        BadCall{"OutputInAMissingFolder", "{dir}/no/out.png {dir}/left.png a {dir}/left.png b", 1, "cannot write"}),
    [](const ::testing::TestParamInfo<BadCall>& info) { return std::string(info.param.name); });

}  // namespace
