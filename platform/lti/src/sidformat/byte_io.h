// Little-endian field access for the file format, independent of alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sidformat {

static_assert(std::endian::native == std::endian::little, "the .sid format code assumes a little-endian host");

template <class T>
T loadLE(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <class T>
void storeLE(std::uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

// Appends fields to a growing byte vector. Not thread-safe: one owner fills it.
class ByteSink {
 public:
  template <class T>
  void put(T value) {
    const size_t at = m_bytes.size();
    m_bytes.resize(at + sizeof value);
    storeLE(m_bytes.data() + at, value);
  }
  void putBytes(const void* data, size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
  }
  std::vector<std::uint8_t>& bytes() { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;  // everything put so far
};

// Reads fields from a bounded byte range; every read past the end fails.
// Not thread-safe: one owner reads through it.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  template <class T>
  bool get(T* value) {
    if (m_size - m_at < sizeof(T)) return false;
    *value = loadLE<T>(m_data + m_at);
    m_at += sizeof(T);
    return true;
  }
  // Points at the next `size` bytes and skips them.
  bool take(size_t size, const std::uint8_t** out) {
    if (m_size - m_at < size) return false;
    *out = m_data + m_at;
    m_at += size;
    return true;
  }
  size_t position() const { return m_at; }

 private:
  const std::uint8_t* m_data;  // the bytes, owned by the caller
  size_t m_size;               // their count
  size_t m_at = 0;             // next byte to read
};

}  // namespace sidformat
