// Wide text and UTF-8: every character round-trips on both wide forms
// (UTF-16 where wchar_t has 16 bits, UTF-32 where it has 32), and what is not
// text becomes U+FFFD instead of garbage.
#include "image/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// `codePoint` as this platform's wide text.
std::wstring wide(char32_t codePoint) {
  std::wstring out;
  if (sizeof(wchar_t) == 2 && codePoint >= 0x10000) {
    out += static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    out += static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
  } else {
    out += static_cast<wchar_t>(codePoint);
  }
  return out;
}

struct TextCase {
  const char* name;     // what the character is
  char32_t codePoint;   // the character
  const char* utf8;     // its UTF-8 bytes
};

class RoundTrip : public ::testing::TestWithParam<TextCase> {};

TEST_P(RoundTrip, BothWays) {
  const TextCase& c = GetParam();
  const std::wstring text = L"C:\\maps\\" + wide(c.codePoint) + L".sid";
  const std::string bytes = std::string("C:\\maps\\") + c.utf8 + ".sid";
  EXPECT_EQ(toUtf8(text), bytes);
  EXPECT_EQ(fromUtf8(bytes), text);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, RoundTrip,
    ::testing::Values(TextCase{"Ascii", U'a', "a"}, TextCase{"Latin", U'\u00e9', "\xc3\xa9"},
                      TextCase{"Cjk", U'\u5730', "\xe5\x9c\xb0"},
                      TextCase{"LastOfBasicPlane", U'\uffee', "\xef\xbf\xae"},
                      TextCase{"WorldMapOutsideBasicPlane", U'\U0001F5FA', "\xf0\x9f\x97\xba"},
                      TextCase{"LastCodePoint", U'\U0010FFFF', "\xf4\x8f\xbf\xbf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WideText, MalformedInputBecomesReplacementCharacters) {
  EXPECT_EQ(fromUtf8("a\xff" "b"), L"a\uFFFD" L"b");
  EXPECT_EQ(fromUtf8("\xc0\xaf"), L"\uFFFD\uFFFD") << "an overlong '/' is no separator";
  EXPECT_EQ(fromUtf8("\xed\xa0\x80"), L"\uFFFD\uFFFD\uFFFD") << "an encoded surrogate";
  EXPECT_EQ(fromUtf8("\xf0\x9f\x97"), L"\uFFFD\uFFFD\uFFFD") << "a truncated sequence";
  if constexpr (sizeof(wchar_t) == 2) {
    EXPECT_EQ(toUtf8(std::wstring(1, static_cast<wchar_t>(0xD83D)) + L"x"), "\xef\xbf\xbdx") << "a lone high surrogate";
    EXPECT_EQ(toUtf8(std::wstring(1, static_cast<wchar_t>(0xDE3A))), "\xef\xbf\xbd") << "a lone low surrogate";
  } else {
    EXPECT_EQ(toUtf8(std::wstring(1, static_cast<wchar_t>(0xD83D))), "\xef\xbf\xbd") << "a surrogate code point";
  }
}

}  // namespace
