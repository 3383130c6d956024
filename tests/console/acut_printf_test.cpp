// acutPrintf: the host's wide format rules, and lines on the command line.
#include "acutads.h"
#include "arx/arx_test_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Prints through acutPrintf and compares what the simulated command line then holds, read back
// through the test hooks. That command line outlives a single test, so each one starts by clearing
// it and turning echo off, and echo is restored afterwards. Most messages begin with a newline,
// which closes the empty first line and puts the text on the next.
class AcutPrintf : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::setCommandLineEcho(false);
    arx_test::clearCommandLine();
  }
  void TearDown() override { arx_test::setCommandLineEcho(true); }
  static std::vector<std::wstring> lines() { return arx_test::commandLineLines(); }
};

TEST_F(AcutPrintf, TextConversionsFollowTheHostRules) {
  const wchar_t* wide = L"d\u00E9j\u00E0";
  const char* narrow = "liblti_dsdk.so";
  const int written = acutPrintf(L"\n%s|%ls|%hs|%c|%%|%5s|%-4hs.", wide, wide, narrow, L'\u65E5', L"ab", "xy");
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"", L"d\u00E9j\u00E0|d\u00E9j\u00E0|liblti_dsdk.so|\u65E5|%|   ab|xy  ."}));
  // The result counts the leading newline too: 40 characters on the line give 41.
  EXPECT_EQ(written, static_cast<int>(lines()[1].size()) + 1);
}

TEST_F(AcutPrintf, NarrowTextIsUtf8WhateverTheLocale) {
  acutPrintf(L"\n%hs|%s", "d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5", L"\u00E9");
  EXPECT_EQ(lines().back(), L"d\u00E9j\u00E0 \u65E5|\u00E9");
  // Bytes that are not UTF-8 cannot be converted; the rest of the message is kept.
  acutPrintf(L"\nkept %hs", "\xFF\xFE");
  EXPECT_EQ(lines().back().rfind(L"kept", 0), 0u);
}

TEST_F(AcutPrintf, NumbersAsTheCLibraryFormatsThem) {
  const unsigned long lastError = 126;
  acutPrintf(L"\n%d %u %x %X %lu %.6f %f %08.3f %lld %zu", -5, 3000000000u, 0xbeefu, 0xbeefu, lastError, 0.125,
             2.5, -3.14159, -9000000000LL, static_cast<size_t>(7));
  EXPECT_EQ(lines().back(), L"-5 3000000000 beef BEEF 126 0.125000 2.500000 -003.142 -9000000000 7");
}

TEST_F(AcutPrintf, EveryNewlineCompletesALine) {
  acutPrintf(L"\nfirst");
  acutPrintf(L"\nsecond\nthird");
  acutPrintf(L" continued");
  // The line still open is listed as well, which is why " continued" joins "third".
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"", L"first", L"second", L"third continued"}));
}

TEST_F(AcutPrintf, LongMessagesAreNotCut) {
  const std::wstring longText(5000, L'x');
  // The closing mark shows that the end of the message survived.
  acutPrintf(L"\n%s!", longText.c_str());
  EXPECT_EQ(lines().back(), longText + L"!");
}

}  // namespace
