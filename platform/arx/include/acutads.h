// acutPrintf: the host's printf-style output to its command line.
//
// The format is wide text with the host's rules: %s and %ls take wide text,
// %hs narrow text, %c a wide character. Every call's format is checked against
// its arguments at compile time (argument size for integers, text width for
// strings), so a mismatched message does not build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace arx_format {

enum class Kind { Integer4, Integer8, Floating, WideText, NarrowText, Pointer, Other };

template <class T>
consteval Kind kindOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) return Kind::Other;
  else if constexpr (std::is_enum_v<U>) return kindOf<std::underlying_type_t<U>>();
  else if constexpr (std::is_integral_v<U>) return sizeof(U) <= 4 ? Kind::Integer4 : Kind::Integer8;
  else if constexpr (std::is_floating_point_v<U>) return Kind::Floating;
  else if constexpr (std::is_pointer_v<U> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, wchar_t>)
    return Kind::WideText;
  else if constexpr (std::is_pointer_v<U> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, char>)
    return Kind::NarrowText;
  else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U>) return Kind::Pointer;
  else return Kind::Other;
}

// Not constexpr: reaching one of these during constant evaluation stops the build.
void format_has_more_conversions_than_arguments();
void format_has_fewer_conversions_than_arguments();
void format_conversion_does_not_match_its_argument();
void format_conversion_is_not_supported();

consteval bool isFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0'; }
consteval bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Walks the format, checking each conversion against the next argument kind.
template <size_t N, size_t M>
consteval void check(const wchar_t (&format)[N], const Kind (&args)[M], size_t argCount) {
  size_t next = 0;
  auto take = [&](Kind wanted, bool anyPointer) {
    if (next >= argCount) format_has_more_conversions_than_arguments();
    Kind got = args[next++];
    if (anyPointer ? (got != Kind::Pointer && got != Kind::WideText && got != Kind::NarrowText) : got != wanted)
      format_conversion_does_not_match_its_argument();
  };
  for (size_t i = 0; i + 1 < N && format[i] != L'\0'; ++i) {
    if (format[i] != L'%') continue;
    ++i;
    if (format[i] == L'%') continue;
    while (isFlag(format[i])) ++i;
    if (format[i] == L'*') { take(Kind::Integer4, false); ++i; }
    while (isDigit(format[i])) ++i;
    if (format[i] == L'.') {
      ++i;
      if (format[i] == L'*') { take(Kind::Integer4, false); ++i; }
      while (isDigit(format[i])) ++i;
    }
    int longs = 0, shorts = 0;
    bool size = false;
    for (;; ++i) {
      if (format[i] == L'l') ++longs;
      else if (format[i] == L'h') ++shorts;
      else if (format[i] == L'z' || format[i] == L'j' || format[i] == L't') size = true;
      else break;
    }
    switch (format[i]) {
      case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
        take(longs > 0 || size ? (sizeof(long) == 8 || longs > 1 || size ? Kind::Integer8 : Kind::Integer4)
                               : Kind::Integer4, false);
        break;
      case L'f': case L'F': case L'e': case L'E': case L'g': case L'G': case L'a': case L'A':
        take(Kind::Floating, false);
        break;
      case L'c':
        take(Kind::Integer4, false);
        break;
      case L's':
        take(shorts > 0 ? Kind::NarrowText : Kind::WideText, false);
        break;
      case L'p':
        take(Kind::Pointer, true);
        break;
      default:
        format_conversion_is_not_supported();
    }
  }
  if (next != argCount) format_has_fewer_conversions_than_arguments();
}

template <class... Args>
struct Format {
  const wchar_t* text;
  template <size_t N>
  consteval Format(const wchar_t (&format)[N]) : text(format) {
    constexpr size_t count = sizeof...(Args);
    const Kind kinds[count + 1] = {kindOf<std::decay_t<Args>>()..., Kind::Other};
    check(format, kinds, count);
  }
};

// Rewrites the host's format rules into the C library's wide printf rules.
std::wstring toLibraryFormat(const wchar_t* format);
// Formats with the C library's wide printf; the arguments were checked above.
std::wstring render(const wchar_t* libraryFormat, ...);
// Writes text to the host's command line; returns the characters written.
int printRendered(const std::wstring& text);

}  // namespace arx_format

template <class... Args>
int acutPrintf(arx_format::Format<std::type_identity_t<Args>...> format, Args... args) {
  std::wstring text = arx_format::render(arx_format::toLibraryFormat(format.text).c_str(), args...);
  return arx_format::printRendered(text);
}

struct resbuf;
// A new zeroed buffer of the given type, and release of a list of them
// (their RTSTR strings included).
resbuf* acutNewRb(int type);
int acutRelRb(resbuf* list);
