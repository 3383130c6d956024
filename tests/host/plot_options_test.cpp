// Reading the arguments of the plot commands.
#include "plot_options.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a command's arguments already split into words. The two iterators can't become
// strings themselves, so the braces pick the vector's range constructor and each literal turns
// into one std::wstring.
std::vector<std::wstring> words(std::initializer_list<const wchar_t*> list) { return {list.begin(), list.end()}; }

TEST(PlotOptions, ReadsAreaScalePaperUnitsAndResolution) {
  std::wstring error;
  auto options = host::parsePlotOptions(
      words({L"out.png", L"window", L"40,30", L"0,10", L"SCALE", L"1:20", L"PAPER", L"8.5,11", L"IN", L"UNITS", L"in",
             L"DPI", L"300"}),
      error);
  // Stops the test here on failure, since the lines below dereference the result. The message is
  // narrowed one character at a time, which keeps only plain ASCII readable.
  ASSERT_TRUE(options) << std::string(error.begin(), error.end());
  EXPECT_EQ(options->path, L"out.png");
  EXPECT_EQ(options->area, host::PlotArea::kWindow);
  EXPECT_EQ(options->windowMin, AcGePoint2d(0, 10)) << "corners sorted";
  EXPECT_EQ(options->windowMax, AcGePoint2d(40, 30));
  EXPECT_EQ(options->fit, false);
  EXPECT_EQ(options->paperUnits, 1);
  EXPECT_EQ(options->drawingUnits, 20);
  ASSERT_TRUE(options->paperSizeMm);
  // The size is held in millimetres even when PAPER is given in inches: 8.5 x 25.4 = 215.9.
  EXPECT_DOUBLE_EQ(options->paperSizeMm->x, 215.9);
  EXPECT_EQ(options->inches, true);
  EXPECT_EQ(options->dpi, 300);

  auto plain = host::parsePlotOptions(words({L"page.png"}), error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->area, host::PlotArea::kDefault);
  EXPECT_FALSE(plain->fit.has_value()) << "the layout decides";
  EXPECT_FALSE(plain->inches.has_value());
  EXPECT_EQ(plain->dpi, 100);

  struct Case {
    std::vector<std::wstring> words;  // after the command
    host::PlotArea area;              // what is plotted
    std::optional<bool> fit;          // the scale
  };
  // The scale has three states: FIT, alone or after SCALE, gives true, a ratio gives false, and no
  // scale word leaves it empty.
  const Case cases[] = {
      {words({L"a.png", L"EXTENTS", L"FIT"}), host::PlotArea::kExtents, true},
      {words({L"a.png", L"limits", L"SCALE", L"fit"}), host::PlotArea::kLimits, true},
      {words({L"a.png", L"DISPLAY", L"SCALE", L"2:1"}), host::PlotArea::kDisplay, false},
      {words({L"a.png", L"LAYOUT"}), host::PlotArea::kLayout, std::nullopt},
  };
  for (const Case& c : cases) {
    auto parsed = host::parsePlotOptions(c.words, error);
    ASSERT_TRUE(parsed) << std::string(error.begin(), error.end());
    EXPECT_EQ(parsed->area, c.area);
    // Compares optionals, so an empty fit doesn't pass for false.
    EXPECT_EQ(parsed->fit, c.fit);
  }
}

TEST(PlotOptions, RefusesWhatItCannotRead) {
  // Among these, the second WINDOW has both corners but no height, as both y values are 0, and
  // 72.5 fails because the resolution must be a whole number.
  const std::vector<std::wstring> bad[] = {
      {},
      words({L"a.png", L"WINDOW", L"0,0"}),
      words({L"a.png", L"WINDOW", L"0,0", L"5,0"}),
      words({L"a.png", L"SCALE", L"1:0"}),
      words({L"a.png", L"SCALE", L"half"}),
      words({L"a.png", L"PAPER", L"210"}),
      words({L"a.png", L"PAPER", L"-1,5"}),
      words({L"a.png", L"UNITS", L"cm"}),
      words({L"a.png", L"DPI", L"0"}),
      words({L"a.png", L"DPI", L"72.5"}),
      words({L"a.png", L"SIDEWAYS"}),
  };
  for (const auto& arguments : bad) {
    // Declared afresh for each case, so a message left by an earlier one can't satisfy the check
    // below.
    std::wstring error;
    EXPECT_FALSE(host::parsePlotOptions(arguments, error)) << arguments.size() << " words";
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
