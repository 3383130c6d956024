/*
 * Converts between wide text and UTF-8, and builds file-system paths and C streams from either.
 * Both encoders share encode(), which forms one code point at a time and either replaces what is
 * not a character or gives up on the text. fromUtf8() decodes and validates in the other
 * direction. No state is kept between calls.
 */
#include "wide_text.h"

#include <cstdint>

namespace widetext {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The caller must pass a valid code point, as no range is checked here. Each continuation byte
// carries six bits, so U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// With a 16-bit wchar_t, U+1F600 less 0x10000 is 0xF600, whose upper and lower ten bits give the
// pair D83D DE00.
void appendWide(std::wstring& out, char32_t c) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(c);
}

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// UTF-8 of `wide`; what is not a character (a lone surrogate, a value beyond
// U+10FFFF) becomes U+FFFD when `replace`, else fails the whole text.
std::optional<std::string> encode(std::wstring_view wide, bool replace) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char32_t>(wide[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      c &= 0xFFFF;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
        const char32_t low = static_cast<char32_t>(wide[i + 1]) & 0xFFFF;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
    }
    // A pair joined above has left the surrogate range, so only unpaired halves are caught here.
    // With a 32-bit wchar_t nothing is joined, and each half counts as invalid.
    if (c > 0x10FFFF || isSurrogate(c)) {
      if (!replace) return std::nullopt;
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace

// With replace set, encode() has no path that returns nullopt, so the dereference holds.
std::string toUtf8(std::wstring_view wide) { return *encode(wide, true); }

std::optional<std::string> toUtf8Exact(std::wstring_view wide) { return encode(wide, false); }

std::wstring fromUtf8(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The number of continuation bytes the lead announces; 4 marks a byte that cannot start a
    // sequence, such as a stray 0x80, and fails the check below before kSmallest is indexed.
    const size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
    char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    bool valid = extra < 4 && i + extra < utf8.size();
    for (size_t k = 1; valid && k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(utf8[i + k]);
      valid = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (valid && (c < kSmallest[extra] || c > 0x10FFFF || isSurrogate(c))) valid = false;
    if (!valid) {
      out += static_cast<wchar_t>(kReplacement);
      // Only one byte is skipped, so decoding resumes at the very next one: E2 82 41 yields two
      // U+FFFD and then 'A'.
      ++i;
      continue;
    }
    appendWide(out, c);
    i += 1 + extra;
  }
  return out;
}

std::filesystem::path fileSystemPath(std::wstring_view path) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(path));
#else
  return std::filesystem::path(toUtf8(path));
#endif
}

}  // namespace widetext

namespace widetext {

std::filesystem::path fileSystemPathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(fromUtf8(utf8));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}

std::FILE* openFile(const std::string& utf8Path, const char* mode) {
#ifdef _WIN32
  return ::_wfopen(fromUtf8(utf8Path).c_str(), fromUtf8(mode).c_str());
#else
  return std::fopen(utf8Path.c_str(), mode);
#endif
}

}  // namespace widetext
