// A file's name as wide text, from what the file system lists: exact for the
// names the plug-in makes, and never throwing for names beyond ASCII (on
// Windows a narrow copy of such a name throws when the ANSI code page lacks
// a character, which failed every plot tile in such a temporary folder).
#include "image/file_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(FileNameText, IsTheLastPartOfThePath) {
  EXPECT_EQ(fileNameText(std::filesystem::path("folder") / "MrSIDPlot_4242_17.bmp"), L"MrSIDPlot_4242_17.bmp");
  EXPECT_EQ(fileNameText(std::filesystem::path("MrSIDPlot_1_1.bmp")), L"MrSIDPlot_1_1.bmp");
}

// Names listed from a real folder: one beyond the ANSI code pages (a Cyrillic
// word and U+1F5FA) beside a bitmap name.
TEST(FileNameText, ReadsNamesBeyondAsciiFromAFolder) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("veltrane-names-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path wide = folder / std::filesystem::path(u8"карта_\U0001F5FA.bmp");
  std::ofstream(wide) << "x";
  std::ofstream(folder / "MrSIDPlot_7_1.bmp") << "x";
  int beyond = 0, bitmaps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::wstring name;
    ASSERT_NO_THROW(name = fileNameText(entry.path()));
    if (name == L"MrSIDPlot_7_1.bmp") ++bitmaps;
    if (name.size() > 5 && name.compare(name.size() - 4, 4, L".bmp") == 0 && name != L"MrSIDPlot_7_1.bmp") ++beyond;
#ifdef _WIN32
    if (name != L"MrSIDPlot_7_1.bmp") {
      EXPECT_EQ(name, L"\u043A\u0430\u0440\u0442\u0430_\U0001F5FA.bmp");
    }
#endif
  }
  EXPECT_EQ(bitmaps, 1);
  EXPECT_EQ(beyond, 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
