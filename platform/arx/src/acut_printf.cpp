#include "arx/acut_printf.h"

#include "command_line.h"

#include <cstdarg>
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

std::wstring render(const wchar_t* libraryFormat, ...) {
  std::vector<wchar_t> buffer(512);
  for (;;) {
    va_list args;
    va_start(args, libraryFormat);
    int written = std::vswprintf(buffer.data(), buffer.size(), libraryFormat, args);
    va_end(args);
    if (written >= 0) return std::wstring(buffer.data(), static_cast<size_t>(written));
    // Too small (or unencodable text): grow up to a bound, then give what fits.
    if (buffer.size() >= (1u << 20)) return std::wstring(buffer.data());
    buffer.assign(buffer.size() * 4, L'\0');
  }
}

int printRendered(const std::wstring& text) {
  arx_host::commandLine().write(text);
  return static_cast<int>(text.size());
}

}  // namespace arx_format
