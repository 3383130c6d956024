// veltrane-host's own limits and arguments, end to end: the screen's bound,
// a command that runs out of memory, and quoted paths.
#include "../support/png_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One run of the host. Thread-safety: one test thread.
struct HostRun {
  int exitCode = -1;   // the host's exit status; -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

class HostLimits : public ::testing::Test {
 protected:
  // Runs the host on the script lines, after `prefix` (a shell command put in front).
  HostRun run(const std::vector<std::string>& lines, const std::string& screen, const std::string& prefix = "") {
    const std::string script = dir.file("run.script");
    std::ofstream out(script);
    for (const std::string& line : lines) out << line << "\n";
    out.close();
    const std::string command =
        prefix + "'" VELTRANE_HOST "' --virtual-clock --screen " + screen + " '" + script + "' 2>&1";
    HostRun result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
      const int status = pclose(pipe);
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
  }
  static bool has(const HostRun& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

  testsupport::TempDir dir;
};

TEST_F(HostLimits, ScreenIsBoundedAsAPlotPageIs) {
  for (const char* screen : {"20001x100", "100x20001", "2147483647x2147483647"}) {
    const HostRun r = run({"NEW"}, screen);
    EXPECT_EQ(r.exitCode, 2) << screen;
    EXPECT_TRUE(has(r, "--screen is at most 20000 x 20000 pixels")) << screen << ": " << r.output;
  }
  EXPECT_EQ(run({"NEW"}, "20000x1").exitCode, 0);
}

// A screenshot the host has no memory for fails alone: the script goes on.
TEST_F(HostLimits, CommandOutOfMemoryEndsAloneAndTheScriptGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this test sets";
#endif
  // 20000 x 20000 pixels need over a gigabyte; the host is given 512 MiB of address space.
  const HostRun r = run({"NEW", "SCREENSHOT " + dir.file("big.png"), "GETVAR VIEWSIZE"}, "20000x20000",
                        "ulimit -v 524288; ");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(has(r, "SCREENSHOT: not enough memory.")) << r.output;
  EXPECT_TRUE(has(r, "VIEWSIZE = ")) << r.output;
}

TEST_F(HostLimits, QuotedPathsKeepTheirBlanks) {
  test_png::write(dir.file("two  spaces.png"), 64, 32, 0x3080C0FFu);
  const std::string path = dir.file("two  spaces.png");
  const HostRun r = run(
      {
          "NEW",
          "-IMAGEATTACH \"" + path + "\" 10,20 0.5",
          "-IMAGEATTACH \"" + path + "\"",
          "-IMAGEATTACH " + path,            // unquoted: the blanks are lost
          "-IMAGEATTACH \"" + path,          // never closed
          "-IMAGEATTACH \"" + path + "\" x",  // a word that is no corner
      },
      "200x100");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(has(r, "Image two  spaces attached: 64 x 32 pixels at (10, 20).")) << r.output;
  EXPECT_TRUE(has(r, "Image two  spaces_2 attached: 64 x 32 pixels at (0, 0).")) << r.output;
  const std::string joined = dir.file("two spaces.png");
  EXPECT_TRUE(has(r, "-IMAGEATTACH: cannot load " + joined)) << r.output;
  std::size_t usages = 0;
  for (std::size_t at = r.output.find("-IMAGEATTACH: expected a file"); at != std::string::npos;
       at = r.output.find("-IMAGEATTACH: expected a file", at + 1))
    ++usages;
  EXPECT_EQ(usages, 2u) << r.output;
}

// Every command that takes a path takes it in quotes, as -IMAGEATTACH does:
// the quotes go, a run of blanks inside stays.
TEST_F(HostLimits, EveryCommandTakingAPathTakesItQuoted) {
  const std::string drawing = dir.file("two  spaces.vdwg");
  const std::string screen = dir.file("two  spaces screen.png");
  const std::string page = dir.file("two  spaces page.png");
  const HostRun r = run(
      {
          "NEW",
          "SAVE \"" + drawing + "\"",
          "SCREENSHOT \"" + screen + "\"",
          "PLOT \"" + page + "\" WINDOW 0,0 10,10 FIT",
          "CLOSE",
          "OPEN \"" + drawing + "\"",
          "SAVE \"" + drawing,                // never closed
          "SAVE \"" + drawing + "\" extra",  // a word after the path
      },
      "200x100");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(has(r, "Saved " + drawing + ".")) << r.output;
  EXPECT_TRUE(has(r, "Screenshot " + screen + " (")) << r.output;
  EXPECT_TRUE(has(r, "Opened two  spaces.vdwg.")) << r.output;
  for (const std::string& file : {drawing, screen, page})
    EXPECT_TRUE(std::ifstream(file).good()) << file << "\n" << r.output;
  std::size_t refused = 0;
  for (std::size_t at = r.output.find("SAVE needs a file name."); at != std::string::npos;
       at = r.output.find("SAVE needs a file name.", at + 1))
    ++refused;
  EXPECT_EQ(refused, 2u) << r.output;
}

}  // namespace
