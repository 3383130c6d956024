#include "arx/acut_printf.h"

#include "command_line.h"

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
// The Windows C library converts narrow text (%hs) by its own code page; the
// thread's locale is left as it is.
class ScopedUtf8 {};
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
  [[maybe_unused]] const ScopedUtf8 utf8;
  std::vector<wchar_t> buffer(512);
  for (;;) {
    va_list args;
    va_start(args, libraryFormat);
    errno = 0;
    const int written = std::vswprintf(buffer.data(), buffer.size(), libraryFormat, args);
    va_end(args);
    if (written >= 0) return std::wstring(buffer.data(), static_cast<size_t>(written));
    // Narrow text that is not UTF-8 cannot be converted: give what was formatted before it.
    if (errno == EILSEQ || buffer.size() >= (1u << 20)) return std::wstring(buffer.data());
    buffer.assign(buffer.size() * 4, L'\0');  // too small: grow
  }
}

int printRendered(const std::wstring& text) {
  arx_host::commandLine().write(text);
  return static_cast<int>(text.size());
}

}  // namespace arx_format
