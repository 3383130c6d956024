/*
 * Turns the words typed after a plot command into a PlotOptions value, and builds the file name of
 * each published sheet. parsePlotOptions walks the words once from left to right; an option that
 * needs values takes them from the words that follow it. The first bad word stops the walk with a
 * reason in the error text and no options. Where options contradict each other, the later one
 * wins.
 */
#include "plot_options.h"

#include "arguments.h"

#include <algorithm>
#include <cwctype>

namespace host {

namespace {

std::wstring upper(std::wstring word) {
  for (wchar_t& c : word) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return word;
}

// "n:m" with both > 0.
bool parseRatio(const std::wstring& word, double& n, double& m) {
  // Both outputs are written only after both halves have passed, so a rejected ratio leaves the
  // caller's scale as it was. "1:50" gives n = 1 and m = 50.
  std::size_t colon = word.find(L':');
  if (colon == std::wstring::npos) return false;
  auto a = parseNumber(word.substr(0, colon)), b = parseNumber(word.substr(colon + 1));
  if (!a || !b || !(*a > 0) || !(*b > 0)) return false;
  n = *a;
  m = *b;
  return true;
}

}  // namespace

std::wstring upperCase(std::wstring text) { return upper(std::move(text)); }

std::wstring sheetPath(const std::wstring& path, const std::wstring& layoutName) {
  const std::size_t slash = path.find_last_of(L"/\\");
  const std::size_t dot = path.rfind(L'.');
  // A dot counts as the start of an extension only in the last path component, and not as its
  // first character after a slash. "a.b/page" therefore becomes "a.b/page-Layout1", not
  // "a-Layout1.b/page".
  const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash + 1);
  if (!hasExtension) return path + L"-" + layoutName;
  return path.substr(0, dot) + L"-" + layoutName + path.substr(dot);
}

std::optional<PlotOptions> parsePlotOptions(const std::vector<std::wstring>& words, std::wstring& error) {
  PlotOptions options;
  if (words.empty()) {
    error = L"expected a file name";
    return std::nullopt;
  }
  // The first word is the file name whatever it says, even if it spells an option.
  options.path = words[0];
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::wstring word = upper(words[i]);
    // Takes the following word and moves the loop index past it, so a value is not read again as
    // an option. At the end of the words it returns nothing and leaves the index alone.
    auto next = [&]() -> std::optional<std::wstring> {
      if (i + 1 >= words.size()) return std::nullopt;
      return words[++i];
    };
    if (word == L"EXTENTS") {
      options.area = PlotArea::kExtents;
    } else if (word == L"LIMITS") {
      options.area = PlotArea::kLimits;
    } else if (word == L"DISPLAY") {
      options.area = PlotArea::kDisplay;
    } else if (word == L"LAYOUT") {
      options.area = PlotArea::kLayout;
    } else if (word == L"WINDOW") {
      auto a = next(), b = next();
      auto p = a ? parsePoint(*a) : std::nullopt, q = b ? parsePoint(*b) : std::nullopt;
      if (!p || !q || p->x == q->x || p->y == q->y) {
        error = L"WINDOW expects two corners x1,y1 x2,y2 of a window with an area";
        return std::nullopt;
      }
      options.area = PlotArea::kWindow;
      // The corners may be given in any order: "5,8 1,2" is stored as minimum 1,2 and maximum 5,8.
      options.windowMin = AcGePoint2d(std::min(p->x, q->x), std::min(p->y, q->y));
      options.windowMax = AcGePoint2d(std::max(p->x, q->x), std::max(p->y, q->y));
    } else if (word == L"FIT") {
      options.fit = true;
    } else if (word == L"SCALE") {
      auto ratio = next();
      if (ratio && upper(*ratio) == L"FIT") {
        options.fit = true;
      } else if (ratio && parseRatio(*ratio, options.paperUnits, options.drawingUnits)) {
        options.fit = false;
      } else {
        error = L"SCALE expects n:m with both above 0, or FIT";
        return std::nullopt;
      }
    } else if (word == L"PAPER") {
      auto size = next();
      auto p = size ? parsePoint(*size) : std::nullopt;
      if (!p || !(p->x > 0) || !(p->y > 0)) {
        error = L"PAPER expects a width and height w,h above 0";
        return std::nullopt;
      }
      double factor = 1;
      // The unit is optional, so the next word is looked at first and consumed only if it is MM or
      // IN; otherwise it is left for the loop as the next option.
      if (i + 1 < words.size() && (upper(words[i + 1]) == L"MM" || upper(words[i + 1]) == L"IN"))
        factor = upper(words[++i]) == L"IN" ? 25.4 : 1;
      // Always kept in millimetres, whatever UNITS says: "11,8.5 IN" becomes 279.4 by 215.9.
      options.paperSizeMm = AcGePoint2d(p->x * factor, p->y * factor);
    } else if (word == L"UNITS") {
      auto units = next();
      std::wstring value = units ? upper(*units) : L"";
      if (value != L"MM" && value != L"IN") {
        error = L"UNITS expects MM or IN";
        return std::nullopt;
      }
      options.inches = value == L"IN";
    } else if (word == L"DPI") {
      auto value = next();
      auto dpi = value ? parseInteger(*value) : std::nullopt;
      if (!dpi || *dpi < 1 || *dpi > 2400) {
        error = L"DPI expects a whole number from 1 to 2400";
        return std::nullopt;
      }
      options.dpi = static_cast<int>(*dpi);
    } else if (word == L"SHEETS") {
      // Takes every remaining word in its original case, so SHEETS has to be the last option; a
      // layout may then even be named like an option.
      options.sheets.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      if (options.sheets.empty()) {
        error = L"SHEETS expects the names of layouts";
        return std::nullopt;
      }
      break;
    } else {
      error = L"unknown option " + words[i];
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace host
