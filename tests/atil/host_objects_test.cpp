// The host's string, row and file-specifier objects.
#include "atil/file_specifier.h"
#include "atil/row_buffer.h"
#include "atil/string_buffer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace {

// One attempt to write a string, with the size and encoding stated separately from the text so
// that they can contradict it.
struct StringCase {
  const char* what;           // the writer's mistake, or none
  const char16_t* text;       // what the writer hands over
  std::size_t sizeInBytes;    // the size it claims
  std::int32_t encoding;      // the code it claims
  bool accepted;              // whether the host keeps it
  friend void PrintTo(const StringCase& c, std::ostream* out) { *out << c.what; }
};

class StringBufferSet : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringBufferSet, KeepsOnlyTextWhoseSizeEndsAtItsNul) {
  const StringCase& c = GetParam();
  Atil::StringBuffer buffer;
  // Text already in place, so that a refused write can be told from one that clears the buffer. It
  // takes 8 bytes: three characters and the NUL, two bytes each.
  ASSERT_TRUE(Atil::setUtf16Text(buffer, u"old"));
  EXPECT_EQ(buffer.set(c.text, c.sizeInBytes, c.encoding), c.accepted);
  if (c.accepted) {
    // The text comes back without its NUL, while the size still counts it.
    EXPECT_EQ(buffer.text(), std::u16string(c.text));
    EXPECT_EQ(buffer.sizeInBytes(), c.sizeInBytes);
    EXPECT_EQ(buffer.encoding(), Atil::kEncodingUtf16);
  } else {
    // A refused write leaves the earlier text as it was.
    EXPECT_EQ(buffer.text(), u"old");
    EXPECT_EQ(buffer.sizeInBytes(), 8u);
  }
}

// The five-letter text needs 12 bytes with its NUL. A size of 6 counts characters, 10 stops before
// the NUL and 14 goes one character beyond it. Even the empty text needs 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringBufferSet,
    ::testing::Values(StringCase{"none", u"MrSID", 12, 2, true},
                      StringCase{"empty text", u"", 2, 2, true},
                      StringCase{"size in characters", u"MrSID", 6, 2, false},
                      StringCase{"NUL not counted", u"MrSID", 10, 2, false},
                      StringCase{"size past the NUL", u"MrSID", 14, 2, false},
                      StringCase{"odd size", u"MrSID", 11, 2, false},
                      StringCase{"zero size", u"MrSID", 0, 2, false},
                      StringCase{"other encoding", u"MrSID", 12, 1, false},
                      StringCase{"null text", nullptr, 12, 2, false}),
    [](const ::testing::TestParamInfo<StringCase>& info) {
      // Test names cannot hold spaces, so "odd size" becomes "odd_size".
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// The three accented, currency and emoji characters take two, three and four bytes. The last one
// is a pair in UTF-16 and must come out as a single sequence, not as two halves.
TEST(StringBuffer, ConvertsToUtf8IncludingSurrogatePairs) {
  EXPECT_EQ(Atil::utf16ToUtf8(u"sid \u00e9\u20ac"), "sid \xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Atil::utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // An unpaired surrogate becomes the replacement character.
  EXPECT_EQ(Atil::utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

// A zero or negative capacity gives a buffer with no bytes and a capacity of 0, so a null pointer
// and a zero capacity go together.
TEST(RowBuffer, HasZeroedBytesOfItsCapacityOrIsEmpty) {
  Atil::RowBuffer row(12);
  ASSERT_EQ(row.capacity(), 12);
  ASSERT_NE(row.bytes(), nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(row.bytes()[i], 0) << i;
  for (std::int32_t capacity : {0, -4}) {
    Atil::RowBuffer empty(capacity);
    EXPECT_EQ(empty.capacity(), 0);
    EXPECT_EQ(empty.bytes(), nullptr);
  }
}

TEST(FileSpecifier, GivesTheFileSystemUtf8WithBackslashesAsSeparators) {
  // Mixes both separators with a letter outside ASCII, which must come out as two UTF-8 bytes
  // whatever the platform.
  Atil::FileSpecifier file(L"dir\\sub/\u00e4.bmp");
  EXPECT_TRUE(file.hasPath());
#ifdef _WIN32
  EXPECT_EQ(file.fileSystemPath(), "dir\\sub\\\xC3\xA4.bmp");
#else
  EXPECT_EQ(file.fileSystemPath(), "dir/sub/\xC3\xA4.bmp");
#endif
  EXPECT_FALSE(Atil::FileSpecifier().hasPath());
}

}  // namespace
