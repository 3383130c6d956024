// Parsing of .sidv view files. Every rejection is silent: a file that does
// not parse is simply not a view file.
//
// The numbers follow the C library's "%d" and "%lf" conversions (leading
// white space, optional sign; for the floats also exponents, "inf" and
// "nan"), but an integer that does not fit in 32 bits rejects the file
// instead of being undefined.
#include "codec/view_file.h"

#include "codec/file_extension.h"
#include "image/file_path.h"
#include "image/wide_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr std::size_t kMaxViewBytes = 4095;
constexpr std::string_view kHeaderV1 = "MRSIDVIEW 1";
constexpr std::string_view kHeaderV2 = "MRSIDVIEW 2";

// Reads the next "%d" from *p, advancing it; false when there is none or it does not fit.
bool scanInt(const char*& p, int32_t& out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  p = end;
  return true;
}

// Reads the next "%lf" from *p, advancing it.
bool scanDouble(const char*& p, double& out) {
  char* end = nullptr;
  const double value = std::strtod(p, &end);
  if (end == p) return false;
  out = value;
  p = end;
  return true;
}

}  // namespace

bool hasViewFileExtension(const std::wstring& path) { return hasExtension(path, L".sidv"); }

bool parseViewText(const char* data, std::size_t size, ViewFile& view) {
  // The text runs to the first NUL within the first 4095 bytes.
  std::string text(data, std::min(size, kMaxViewBytes));
  text.resize(std::strlen(text.c_str()));

  const std::size_t firstLf = text.find('\n');
  if (firstLf == std::string::npos) return false;
  int version;
  if (text.compare(0, kHeaderV2.size(), kHeaderV2) == 0) version = 2;
  else if (text.compare(0, kHeaderV1.size(), kHeaderV1) == 0) version = 1;
  else return false;

  const std::size_t pathStart = firstLf + 1;
  if (pathStart >= text.size()) return false;
  const std::size_t secondLf = text.find('\n', pathStart);
  if (secondLf == std::string::npos) return false;
  std::string_view pathText(text.data() + pathStart, secondLf - pathStart);
  if (!pathText.empty() && pathText.back() == '\r') pathText.remove_suffix(1);

  const char* p = text.c_str() + secondLf + 1;
  if (!scanInt(p, view.x) || !scanInt(p, view.y) || !scanInt(p, view.width) || !scanInt(p, view.height) ||
      !scanDouble(p, view.magnification))
    return false;
  if (version == 2) {
    if (!scanDouble(p, view.scale) || !(view.scale > 0 && view.scale <= 1)) return false;
  } else {
    view.scale = view.magnification;
  }
  if (view.x < 0 || view.y < 0 || view.width < 1 || view.height < 1 ||
      !(view.magnification > 0 && view.magnification <= 1))
    return false;

  view.sidPath = fromUtf8(pathText);
  return !view.sidPath.empty();
}

bool parseViewFile(const std::wstring& path, ViewFile& view) {
  if (!hasViewFileExtension(path)) return false;
  std::string data;
  if (!readFileStart(path, kMaxViewBytes, data)) return false;
  return parseViewText(data.data(), data.size(), view);
}
