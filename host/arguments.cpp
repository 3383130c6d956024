/*
 * Turns one script line into words, numbers, points and paths, with no state kept between calls.
 * Numeric parsers return nullopt unless the whole word converts, and parsePoint builds on
 * parseNumber. Paths take another route: pathAfterWords cuts the raw line with restAfterWords, so
 * inner blanks survive, and hands the text to quotedPath only if it starts with a quote.
 */
#include "arguments.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

namespace host {

std::vector<std::wstring> splitWords(const std::wstring& line) {
  std::vector<std::wstring> words;
  std::wstring word;
  for (wchar_t c : line) {
    if (std::iswspace(static_cast<wint_t>(c))) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has unspecified content, so it is cleared before the next word.
      word.clear();
      continue;
    }
    // Inside a word '#' is ordinary text: "a#b" stays one word.
    if (c == L'#' && word.empty()) break;
    word += c;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::optional<double> parseNumber(const std::wstring& word) {
  // Without this, wcstod would stop at the terminator at once and an empty word would read as 0.
  if (word.empty()) return std::nullopt;
  wchar_t* end = nullptr;
  double value = std::wcstod(word.c_str(), &end);
  // Refuses trailing text such as "12x", as well as "inf", "nan" and overflow.
  if (*end != L'\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long> parseInteger(const std::wstring& word) {
  if (word.empty()) return std::nullopt;
  wchar_t* end = nullptr;
  long value = std::wcstol(word.c_str(), &end, 10);
  if (*end != L'\0') return std::nullopt;
  return value;
}

std::optional<AcGePoint2d> parsePoint(const std::wstring& word) {
  std::size_t comma = word.find(L',');
  if (comma == std::wstring::npos || word.find(L',', comma + 1) != std::wstring::npos) return std::nullopt;
  auto x = parseNumber(word.substr(0, comma));
  auto y = parseNumber(word.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return AcGePoint2d(*x, *y);
}

std::wstring restAfterWords(const std::wstring& line, std::size_t skipWords) {
  std::size_t i = 0;
  for (std::size_t skipped = 0; skipped < skipWords; ++skipped) {
    while (i < line.size() && std::iswspace(static_cast<wint_t>(line[i]))) ++i;
    while (i < line.size() && !std::iswspace(static_cast<wint_t>(line[i]))) ++i;
  }
  while (i < line.size() && std::iswspace(static_cast<wint_t>(line[i]))) ++i;
  std::size_t end = line.size();
  std::size_t comment = line.find(L" #", i);
  if (comment != std::wstring::npos) end = comment;
  while (end > i && std::iswspace(static_cast<wint_t>(line[end - 1]))) --end;
  // With too few words i equals line.size(), which substr accepts, giving an empty string.
  return line.substr(i, end - i);
}

std::optional<QuotedPath> quotedPath(const std::wstring& text) {
  if (text.empty() || text[0] != L'"') return std::nullopt;
  const std::size_t close = text.find(L'"', 1);
  if (close == std::wstring::npos) return std::nullopt;
  const std::wstring rest = text.substr(close + 1);
  if (!rest.empty() && !std::iswspace(static_cast<wint_t>(rest[0]))) return std::nullopt;  // "a"b is no path
  // For "a b" in quotes, close is 4 and the length 3.
  return QuotedPath{text.substr(1, close - 1), splitWords(rest)};
}

std::wstring pathAfterWords(const std::wstring& line, std::size_t skipWords) {
  std::wstring rest = restAfterWords(line, skipWords);
  if (rest.empty() || rest[0] != L'"') return rest;
  const std::optional<QuotedPath> quoted = quotedPath(rest);
  if (!quoted || !quoted->after.empty()) return {};
  return quoted->path;
}

}  // namespace host
