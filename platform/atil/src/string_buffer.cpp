/*
 * Holds NUL-terminated UTF-16 text with its byte size and encoding, and converts UTF-16 to UTF-8.
 * Text enters through a check that leaves the earlier content untouched on refusal.
 */
#include "atil/string_buffer.h"

namespace Atil {

bool StringBuffer::set(const char16_t* text, std::size_t sizeInBytes, std::int32_t encoding) {
  if (text == nullptr || encoding != kEncodingUtf16) return false;
  // The size counts the terminator: "PNG" takes 8 bytes, giving 3 units before the NUL.
  if (sizeInBytes < sizeof(char16_t) || sizeInBytes % sizeof(char16_t) != 0) return false;
  // The units before the NUL; the scan stops at the first NUL so that a size
  // larger than the text never reads past it.
  const std::size_t units = sizeInBytes / sizeof(char16_t) - 1;
  std::size_t length = 0;
  while (length < units && text[length] != u'\0') ++length;
  // Refuses both an early NUL and a missing terminator.
  if (length != units || text[units] != u'\0') return false;
  m_text.assign(text, units);
  m_sizeInBytes = sizeInBytes;
  m_encoding = encoding;
  return true;
}

void StringBuffer::clear() {
  m_text.clear();
  m_sizeInBytes = 0;
  m_encoding = kEncodingNone;
}

std::string StringBuffer::toUtf8() const { return utf16ToUtf8(m_text); }

// Text with an embedded NUL is refused by set and leaves the buffer as it was.
bool setUtf16Text(StringBuffer& out, std::u16string_view text) {
  std::u16string terminated(text);
  return out.set(terminated.c_str(), (terminated.size() + 1) * sizeof(char16_t), kEncodingUtf16);
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner becomes the replacement character, so the output stays
      // valid UTF-8.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace Atil
