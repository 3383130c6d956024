// Reading the arguments of a script line: words, numbers and points.
// Pure functions; no host calls.
#pragma once

#include "gept2d.h"
#include "gept3d.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

// Splits a line into words at blanks; a '#' at the start of a word begins a
// comment that runs to the end of the line.
std::vector<std::wstring> splitWords(const std::wstring& line);
// A finite number, the whole word.
std::optional<double> parseNumber(const std::wstring& word);
// An integer, the whole word.
std::optional<long> parseInteger(const std::wstring& word);
// "x,y" as a point.
std::optional<AcGePoint2d> parsePoint(const std::wstring& word);
// The rest of the line after `skipWords` words, blanks at either end removed
// (for paths that contain blanks).
std::wstring restAfterWords(const std::wstring& line, std::size_t skipWords);

// A path given in double quotes, as the CAD command line takes one: the text
// between the quotes exactly (runs of blanks kept), and the words after the
// closing quote. Null when `text` does not begin with a quote or the quote
// is never closed.
struct QuotedPath {
  std::wstring path;                // between the quotes
  std::vector<std::wstring> after;  // the words after the closing quote
};
std::optional<QuotedPath> quotedPath(const std::wstring& text);

// The path a command takes as the rest of the line after `skipWords` words:
// in double quotes, the text between them exactly (an unclosed quote, or
// words after the closing one, give an empty path, which the command
// refuses); otherwise the rest as it stands, inner blanks kept. Every
// command that takes a path reads it through this one.
std::wstring pathAfterWords(const std::wstring& line, std::size_t skipWords);

}  // namespace host
