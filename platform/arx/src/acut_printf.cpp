#include "acutads.h"

#include "command_line.h"
#include "wide_text.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#ifndef _WIN32
#include <locale.h>
#endif
#include <cwchar>
#include <vector>

namespace arx_format {

std::wstring toLibraryFormat(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p != L'\0'; ++p) {
    out += *p;
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') {
      out += *p;
      continue;
    }
    while (*p != L'\0' && std::wcschr(L"-+ #0123456789.*", *p) != nullptr) out += *p++;
    std::wstring length;
    while (*p != L'\0' && std::wcschr(L"hlLzjt", *p) != nullptr) length += *p++;
    if (*p == L's' || *p == L'c') {
      // Host rules: plain and l are wide, h is narrow. The C library's wide
      // printf reads a plain %s as narrow and %ls as wide.
      out += length == L"h" ? L"" : L"l";
    } else {
      out += length;
    }
    if (*p == L'\0') break;
    out += *p;
  }
  return out;
}

namespace {

#ifdef _WIN32
// One conversion at a time: the Windows C library converts narrow text (%hs)
// by its own code page, while the host's narrow text is UTF-8.
std::wstring formatOne(const wchar_t* spec, ...) {
  std::vector<wchar_t> buffer(64);
  for (;;) {
    va_list args;
    va_start(args, spec);
    const int written = std::vswprintf(buffer.data(), buffer.size(), spec, args);
    va_end(args);
    if (written >= 0 && static_cast<size_t>(written) < buffer.size())
      return std::wstring(buffer.data(), static_cast<size_t>(written));
    if (buffer.size() >= (1u << 20)) return std::wstring();
    buffer.assign(std::max(buffer.size() * 4, written > 0 ? static_cast<size_t>(written) + 1 : 0), L'\0');
  }
}

// Renders a library format (%s and %c narrow, %ls and %lc wide) conversion by conversion.
std::wstring renderEach(const wchar_t* format, va_list args) {
  std::wstring out;
  for (const wchar_t* p = format; *p != L'\0'; ++p) {
    if (*p != L'%') {
      out += *p;
      continue;
    }
    if (p[1] == L'%') {
      out += L'%';
      ++p;
      continue;
    }
    std::wstring spec = L"%";
    for (++p; *p != L'\0' && std::wcschr(L"-+ #0", *p) != nullptr; ++p) spec += *p;
    if (*p == L'*') {
      spec += std::to_wstring(va_arg(args, int));
      ++p;
    }
    for (; *p >= L'0' && *p <= L'9'; ++p) spec += *p;
    if (*p == L'.') {
      ++p;
      int precision = 0;
      if (*p == L'*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        for (; *p >= L'0' && *p <= L'9'; ++p) precision = precision * 10 + (*p - L'0');
      }
      if (precision >= 0) spec += L"." + std::to_wstring(precision);  // a negative one is none
    }
    std::wstring length;
    for (; *p != L'\0' && std::wcschr(L"hlLzjt", *p) != nullptr; ++p) length += *p;
    const wchar_t conversion = *p;
    if (conversion == L'\0') break;
    const bool wide = length == L"ll" || length == L"j" || length == L"z" || length == L"t";
    switch (conversion) {
      case L'd':
      case L'i': {
        const long long value = wide ? va_arg(args, long long) : length == L"l" ? va_arg(args, long) : va_arg(args, int);
        out += formatOne((spec + L"ll" + conversion).c_str(),
                         length == L"hh" ? static_cast<signed char>(value) : length == L"h" ? static_cast<short>(value) : value);
        break;
      }
      case L'u':
      case L'o':
      case L'x':
      case L'X': {
        const unsigned long long value = wide              ? va_arg(args, unsigned long long)
                                         : length == L"l" ? va_arg(args, unsigned long)
                                                          : va_arg(args, unsigned int);
        out += formatOne((spec + L"ll" + conversion).c_str(),
                         length == L"hh"  ? static_cast<unsigned char>(value)
                         : length == L"h" ? static_cast<unsigned short>(value)
                                          : value);
        break;
      }
      case L'f': case L'F': case L'e': case L'E': case L'g': case L'G': case L'a': case L'A':
        if (length == L"L")
          out += formatOne((spec + L"L" + conversion).c_str(), va_arg(args, long double));
        else
          out += formatOne((spec + conversion).c_str(), va_arg(args, double));
        break;
      case L'c':
        if (length == L"l")
          out += formatOne((spec + L"lc").c_str(), static_cast<wint_t>(va_arg(args, int)));
        else
          out += formatOne((spec + L"lc").c_str(), static_cast<wint_t>(static_cast<unsigned char>(va_arg(args, int))));
        break;
      case L's':
        if (length != L"l") {
          const char* text = va_arg(args, const char*);
          out += formatOne((spec + L"ls").c_str(), text != nullptr ? widetext::fromUtf8(text).c_str() : L"(null)");
        } else {
          const wchar_t* text = va_arg(args, const wchar_t*);
          out += formatOne((spec + L"ls").c_str(), text != nullptr ? text : L"(null)");
        }
        break;
      case L'p':
        out += formatOne((spec + L"p").c_str(), va_arg(args, void*));
        break;
      case L'n':
        (void)va_arg(args, void*);  // nothing is written back
        break;
      default:
        out += spec + length + conversion;
        break;
    }
  }
  return out;
}
#else
// Narrow text (%hs) is UTF-8 here, whatever locale the program runs in.
locale_t utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// Makes `locale` the calling thread's for the holder's lifetime.
class ScopedLocale {
 public:
  explicit ScopedLocale(locale_t locale) : m_previous(locale != nullptr ? uselocale(locale) : nullptr) {}
  ~ScopedLocale() {
    if (m_previous != nullptr) uselocale(m_previous);
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  locale_t m_previous;  // the thread's locale before, restored at the end
};

class ScopedUtf8 : public ScopedLocale {
 public:
  ScopedUtf8() : ScopedLocale(utf8Locale()) {}
};
#endif

}  // namespace

std::wstring render(const wchar_t* libraryFormat, ...) {
#ifdef _WIN32
  va_list args;
  va_start(args, libraryFormat);
  std::wstring text = renderEach(libraryFormat, args);
  va_end(args);
  return text;
#else
  [[maybe_unused]] const ScopedUtf8 utf8;
  std::vector<wchar_t> buffer(512);
  for (;;) {
    va_list args;
    va_start(args, libraryFormat);
    errno = 0;
    const int written = std::vswprintf(buffer.data(), buffer.size(), libraryFormat, args);
    va_end(args);
    // A C library may answer a buffer too small with the length the text
    // needs rather than with -1: either way the text is not whole.
    if (written >= 0 && static_cast<size_t>(written) < buffer.size())
      return std::wstring(buffer.data(), static_cast<size_t>(written));
    // Narrow text that is not UTF-8 cannot be converted: give what was formatted before it.
    if ((written < 0 && errno == EILSEQ) || buffer.size() >= (1u << 20)) {
      buffer.back() = L'\0';
      return std::wstring(buffer.data());
    }
    const size_t needed = written > 0 ? static_cast<size_t>(written) + 1 : 0;
    buffer.assign(std::max(buffer.size() * 4, needed), L'\0');  // too small: grow
  }
#endif
}

int printRendered(const std::wstring& text) {
  arx_host::commandLine().write(text);
  return static_cast<int>(text.size());
}

}  // namespace arx_format
