// Parsing .sidv view files: what is accepted, what each accepted file means,
// and what is silently rejected.
#include "codec/view_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <optional>

namespace {

// Checks view parsing at three depths: a table of texts goes straight to parseViewText in memory,
// small files in a temporary folder go to parseViewFile, and the sidtool program is run through
// the shell so that the view file it writes can be handed to the same parser. In the table a
// missing expectation means rejection, so one test body serves both outcomes. The disk fixtures
// get a new folder for each test. With sidtool, run must come before error, which reads the
// message file that run fills.
struct Expected {
  std::wstring path;
  int32_t x, y, width, height;
  double magnification, scale;
};

struct TextCase {
  // Also the suffix of the generated test name, so gtest needs it unique and made of letters,
  // digits and underscores.
  const char* name;
  std::string text;
  std::optional<Expected> expected;  // nullopt: rejected
};

const Expected kTenTwenty{L"/data/a.sid", 10, 20, 300, 400, 0.5, 0.5};

// Two entries hang on exact numbers. 4294967306 is 2^32 + 10, so a parser that cut it to 32 bits
// would see a valid x of 10 and accept the text. The NUL entry gives its length, 42, because a
// plain literal would end at the NUL; this keeps the three numbers behind it and drops only the
// final line feed.
const TextCase kTextCases[] = {
    {"version1CrLf", "MRSIDVIEW 1\r\n/data/a.sid\r\n10 20 300 400 0.5\r\n", kTenTwenty},
    {"version2Scale", "MRSIDVIEW 2\n/data/a.sid\n10 20 300 400 0.5 0.25\n",
     Expected{L"/data/a.sid", 10, 20, 300, 400, 0.5, 0.25}},
    {"version2ScaleZero", "MRSIDVIEW 2\n/data/a.sid\n10 20 300 400 0.5 0\n", std::nullopt},
    {"version2ScaleAboveOne", "MRSIDVIEW 2\n/data/a.sid\n10 20 300 400 0.5 1.5\n", std::nullopt},
    {"version2ScaleMissing", "MRSIDVIEW 2\n/data/a.sid\n10 20 300 400 0.5\n", std::nullopt},
    {"numbersOnSeparateLines", "MRSIDVIEW 1\n/data/a.sid\n10\n20\n300\n\n400\n0.5", kTenTwenty},
    {"noLfAfterLastNumber", "MRSIDVIEW 1\n/data/a.sid\n10 20 300 400 0.5", kTenTwenty},
    {"textAfterNumbersIgnored", "MRSIDVIEW 1\n/data/a.sid\n10 20 300 400 0.5 trailing words", kTenTwenty},
    {"headerWithMoreText", "MRSIDVIEW 1 made by hand\n/data/a.sid\n10 20 300 400 0.5\n", kTenTwenty},
    {"lowerCaseHeader", "mrsidview 1\n/data/a.sid\n10 20 300 400 0.5\n", std::nullopt},
    {"versionThree", "MRSIDVIEW 3\n/data/a.sid\n10 20 300 400 0.5\n", std::nullopt},
    {"shortHeader", "MRSIDVIEW\n/data/a.sid\n10 20 300 400 0.5\n", std::nullopt},
    {"oneLine", "MRSIDVIEW 1", std::nullopt},
    {"nothingAfterHeader", "MRSIDVIEW 1\n", std::nullopt},
    {"pathWithoutClosingLf", "MRSIDVIEW 1\n/data/a.sid", std::nullopt},
    {"emptyPath", "MRSIDVIEW 1\n\n10 20 300 400 0.5\n", std::nullopt},
    {"pathOfOnlyCr", "MRSIDVIEW 1\n\r\n10 20 300 400 0.5\n", std::nullopt},
    {"tooFewNumbers", "MRSIDVIEW 1\n/data/a.sid\n10 20 300 400\n", std::nullopt},
    {"negativeX", "MRSIDVIEW 1\n/data/a.sid\n-1 20 300 400 0.5\n", std::nullopt},
    {"zeroWidth", "MRSIDVIEW 1\n/data/a.sid\n10 20 0 400 0.5\n", std::nullopt},
    {"magnificationAboveOne", "MRSIDVIEW 1\n/data/a.sid\n10 20 300 400 1.5\n", std::nullopt},
    {"magnificationNaN", "MRSIDVIEW 1\n/data/a.sid\n10 20 300 400 nan\n", std::nullopt},
    {"magnificationOne", "MRSIDVIEW 1\n/data/a.sid\n0 0 1 1 1\n", Expected{L"/data/a.sid", 0, 0, 1, 1, 1, 1}},
    {"integerBeyond32Bits", "MRSIDVIEW 1\n/data/a.sid\n4294967306 20 300 400 0.5\n", std::nullopt},
    {"notANumber", "MRSIDVIEW 1\n/data/a.sid\nten 20 300 400 0.5\n", std::nullopt},
    {"utf8Path", "MRSIDVIEW 1\n/d\xC3\xA9j\xC3\xA0/\xE6\x97\xA5.sid\n10 20 300 400 0.5\n",
     Expected{L"/d\u00E9j\u00E0/\u65E5.sid", 10, 20, 300, 400, 0.5, 0.5}},
    {"nulEndsTheText", std::string("MRSIDVIEW 1\n/data/a.sid\n10 20\0 300 400 0.5\n", 42), std::nullopt},
};

// gtest finds this through the namespace of TextCase and shows the case name in failure messages.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ViewText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ViewText, ParsesOrRejects) {
  const TextCase& c = GetParam();
  ViewFile view;
  const bool accepted = parseViewText(c.text.data(), c.text.size(), view);
  // Has to be an ASSERT: if a text were accepted against expectation, the checks below would
  // dereference an empty optional.
  ASSERT_EQ(accepted, c.expected.has_value());
  if (!accepted) return;
  EXPECT_EQ(view.sidPath, c.expected->path);
  EXPECT_EQ(view.x, c.expected->x);
  EXPECT_EQ(view.y, c.expected->y);
  EXPECT_EQ(view.width, c.expected->width);
  EXPECT_EQ(view.height, c.expected->height);
  EXPECT_EQ(view.magnification, c.expected->magnification);
  EXPECT_EQ(view.scale, c.expected->scale);
}

INSTANTIATE_TEST_SUITE_P(Texts, ViewText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ViewFileOnDisk : public ::testing::Test {
 protected:
  std::wstring write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before a parser opens it.
    std::ofstream(dir.file(name), std::ios::binary) << text;
    return dir.wfile(name);
  }
  testsupport::TempDir dir;
  const std::string good = "MRSIDVIEW 1\n/data/a.sid\n10 20 300 400 0.5\n";
};

// The content is the same valid text each time, so only the name can change the result. Case does
// not matter, and the last extension counts: c.sidv.txt is refused.
TEST_F(ViewFileOnDisk, ExtensionDecidesWhetherTheFileIsConsidered) {
  ViewFile view;
  EXPECT_TRUE(parseViewFile(write("a.sidv", good), view));
  EXPECT_TRUE(parseViewFile(write("b.SIDV", good), view));
  EXPECT_FALSE(parseViewFile(write("c.sidv.txt", good), view));
  EXPECT_FALSE(parseViewFile(write("d.sid", good), view));
  EXPECT_FALSE(parseViewFile(write("noextension", good), view));
  EXPECT_FALSE(parseViewFile(dir.wfile("missing.sidv"), view));
}

TEST_F(ViewFileOnDisk, OnlyTheFirst4095BytesAreRead) {
  const std::string head = "MRSIDVIEW 1\n/data/a.sid\n";
  // The head takes 24 bytes and the numbers 17, so 4054 spaces put the final 5 exactly at byte
  // 4095.
  std::string fits = head + std::string(4095 - head.size() - 17, ' ') + "10 20 300 400 0.5";
  ASSERT_EQ(fits.size(), 4095u);
  // One space more makes 4096 bytes, which leaves "0." as the last number inside the limit.
  std::string cut = head + std::string(4095 - head.size() - 16, ' ') + "10 20 300 400 0.5";
  ViewFile view;
  EXPECT_TRUE(parseViewFile(write("fits.sidv", fits), view));
  // The last digit falls past the limit, so the magnification reads 0 and the file is rejected.
  EXPECT_FALSE(parseViewFile(write("cut.sidv", cut), view));
}

}  // namespace

namespace {

// sidtool writes view files; the parser must read back what it wrote.
class SidtoolViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run("create --pattern gradient --size 300x200 " + dir.file("a.sid")), 0);
    // Has the right extension and exists, but its four bytes are no image, so opening it must
    // fail.
    std::ofstream(dir.file("fake.sid")) << "msid";
  }
  // Runs sidtool and returns its exit code, or -1 if the shell did not end normally. The arguments
  // reach the shell unquoted, so spaces separate them. Each run truncates err.txt, so error gives
  // the message of the latest run only.
  int run(const std::string& args) {
    const std::string command = std::string(SIDTOOL_PATH) + " " + args + " 2>" + dir.file("err.txt") + " >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string error() const {
    std::ifstream in(dir.file("err.txt"));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  testsupport::TempDir dir;
};

TEST_F(SidtoolViews, WrittenViewsParse) {
  struct Case {
    std::string numbers;
    Expected expected;
  } cases[] = {
      {"10 20 300 400 0.5", {dir.wfile("a.sid"), 10, 20, 300, 400, 0.5, 0.5}},
      {"0 0 64 32 0.3 0.25", {dir.wfile("a.sid"), 0, 0, 64, 32, 0.3, 0.25}},
      {"299 199 5 5 1", {dir.wfile("a.sid"), 299, 199, 5, 5, 1, 1}},  // the last pixel: clipped when opened
  };
  for (const Case& c : cases) {
    // Every case writes the same v.sidv, so the later ones also need sidtool to replace an
    // existing view.
    ASSERT_EQ(run("view " + dir.file("a.sid") + " " + c.numbers + " " + dir.file("v.sidv")), 0) << error();
    ViewFile view;
    ASSERT_TRUE(parseViewFile(dir.wfile("v.sidv"), view)) << c.numbers;
    EXPECT_EQ(view.sidPath, c.expected.path);
    EXPECT_EQ(view.x, c.expected.x);
    EXPECT_EQ(view.width, c.expected.width);
    EXPECT_EQ(view.height, c.expected.height);
    // Exact comparison is deliberate: 0.3 has no exact binary form, so it matches only if writing
    // and reading back lose no precision.
    EXPECT_EQ(view.magnification, c.expected.magnification);
    EXPECT_EQ(view.scale, c.expected.scale);
  }
}

// What the codec would refuse is refused here, with one line saying why, and
// no view file is left behind.
TEST_F(SidtoolViews, ViewsTheCodecWouldRefuseAreNotWritten) {
  const struct {
    const char* name;
    std::string args;
    // The cases expect 2 where the arguments alone show the mistake, and 1 where the image has to
    // be opened first. Columns run from 0 to 299, so a corner at 300 is the first one outside.
    int exitCode;
    const char* says;
  } cases[] = {
      {"negative x", "a.sid -1 0 10 10 1 bad.sidv", 2, "x and y"},
      {"zero width", "a.sid 0 0 0 10 1 bad.sidv", 2, "w and h"},
      {"mag above 1", "a.sid 0 0 10 10 1.5 bad.sidv", 2, "mag"},
      {"scale 0", "a.sid 0 0 10 10 0.5 0 bad.sidv", 2, "scale"},
      {"corner right of the image", "a.sid 300 0 10 10 1 bad.sidv", 1, "outside the 300 x 200 image"},
      {"corner below the image", "a.sid 0 200 10 10 1 bad.sidv", 1, "outside the 300 x 200 image"},
      {"target not a .sid file", "fake.sid 0 0 10 10 1 bad.sidv", 1, "cannot open"},
      {"view not named .sidv", "a.sid 0 0 10 10 1 bad.txt", 2, ".sidv"},
  };
  for (const auto& c : cases) {
    std::string args = c.args;
    // Turns the bare names into paths in the test's folder. None of these names occurs inside
    // another, so a search for a.sid cannot hit fake.sid or bad.sidv.
    for (const char* name : {"a.sid", "fake.sid", "bad.sidv", "bad.txt"}) {
      const size_t at = args.find(name);
      if (at != std::string::npos) args.replace(at, std::strlen(name), dir.file(name));
    }
    EXPECT_EQ(run("view " + args), c.exitCode) << c.name;
    const std::string said = error();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(said.rfind("sidtool: ", 0), 0u) << c.name << ": " << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.sidv"))) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.txt"))) << c.name;
  }
}

}  // namespace
