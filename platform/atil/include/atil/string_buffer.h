// The host's string object: codecs write their texts (format name,
// description, extensions) into it as NUL-terminated UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Atil {

// Encoding codes a string object can carry. Only UTF-16 text is accepted.
enum StringEncoding : std::int32_t {
  kEncodingNone = 0,   // nothing stored yet
  kEncodingUtf16 = 2,  // char16_t units, host byte order
};

// Thread-safety: one object is not used by two threads at once.
class StringBuffer {
 public:
  StringBuffer() = default;

  // Stores text of `sizeInBytes` bytes, its terminating NUL included, in the
  // given encoding. Refused (false, object unchanged) for a null text, an
  // encoding other than UTF-16, an odd size or one below 2, and a size that
  // does not end exactly at the text's first NUL. The text is never read
  // past its first NUL.
  bool set(const char16_t* text, std::size_t sizeInBytes, std::int32_t encoding);
  void clear();

  bool hasText() const { return m_encoding != kEncodingNone; }
  // The text without its NUL.
  const std::u16string& text() const { return m_text; }
  // Bytes of the text including the NUL; 0 when nothing is stored.
  std::size_t sizeInBytes() const { return m_sizeInBytes; }
  std::int32_t encoding() const { return m_encoding; }
  std::string toUtf8() const;

 private:
  std::u16string m_text;                    // the stored text, NUL excluded
  std::size_t m_sizeInBytes = 0;            // size as the writer gave it, NUL included
  std::int32_t m_encoding = kEncodingNone;  // kEncodingNone until a text is stored
};

// Stores `text` with its byte size and the UTF-16 code: what every codec writes.
bool setUtf16Text(StringBuffer& out, std::u16string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace Atil
