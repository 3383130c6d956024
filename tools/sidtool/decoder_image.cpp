/*
 * Opens an image file with the decoder's reader, which is given its path as a wide string.
 * openWithDecoder converts the UTF-8 path with toWide, initializes a reader on it and hands that
 * reader to the caller as owner; a failure on the way throws ToolError.
 */
#include "decoder_image.h"

#include "tool_error.h"

#include <cstdint>

namespace sidtool {

std::wstring toWide(const std::string& path) {
  std::wstring out;
  size_t i = 0;
  while (i < path.size()) {
    const auto c = static_cast<unsigned char>(path[i]);
    int extra = 0;
    std::uint32_t cp = c;
    if (c >= 0x80) {
      // The lead byte gives the count of continuation bytes and the top bits of the code point.
      // For C3 A9, extra is 1 and cp starts at 3; the loop below makes (3 << 6) | 0x29 = 0xE9.
      if ((c >> 5) == 0x6) {
        extra = 1, cp = c & 0x1Fu;
      } else if ((c >> 4) == 0xE) {
        extra = 2, cp = c & 0x0Fu;
      } else if ((c >> 3) == 0x1E) {
        extra = 3, cp = c & 0x07u;
      } else {
        throw ToolError("the path is not valid UTF-8: " + path);
      }
    }
    // Refuses a sequence cut off by the end of the path, so the loop below stays inside it.
    if (path.size() - i <= static_cast<size_t>(extra)) throw ToolError("the path is not valid UTF-8: " + path);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(path[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) throw ToolError("the path is not valid UTF-8: " + path);
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw ToolError("the path is not valid UTF-8: " + path);
    // U+1F600 becomes D83D DE00 where wchar_t has 16 bits; a wider wchar_t takes the code point
    // whole.
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
      // UTF-16: a surrogate pair.
      out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

ReaderPtr openWithDecoder(const std::string& path) {
  // Owned from the start, so the reader is released when a later step throws.
  ReaderPtr reader(LizardTech::MrSIDImageReader::create());
  if (!reader) throw ToolError("the decoder could not create a reader");
  const std::wstring wide = toWide(path);
  const LizardTech::LTFileSpec spec(wide.c_str());
  const LizardTech::LT_STATUS status = reader->initialize(spec);
  if (status != LizardTech::LT_STS_Success) {
    throw ToolError("cannot open " + path + ": decoder status " + std::to_string(status));
  }
  return reader;
}

}  // namespace sidtool
