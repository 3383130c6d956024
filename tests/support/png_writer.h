// Writes small RGBA PNG files for tests, without any image library.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace test_png {

// Builds the whole PNG in memory and writes it to disk in one go. The rows go into a zlib stream
// made of one stored block, and each part is then framed with its length and checksum before it
// joins the file. Numbers are stored high byte first, except the stored block's own length.
inline std::uint32_t crc32(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, so the checksum covers the type and data but not the
  // length, as PNG requires.
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out, start));
}

// A width x height image of one colour, its pixel data stored uncompressed.
inline void write(const std::string& path, int width, int height, std::uint32_t rgba = 0xFF0000FFu) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    // Each row starts with a filter byte; 0 leaves its pixels unfiltered.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) put32(raw, rgba);
  }
  std::vector<std::uint8_t> zlib = {0x78, 0x01, 0x01};
  // One stored block holds at most 65535 bytes, so height * (1 + 4 * width) must not exceed that:
  // 127 x 127 gives 64643 and fits, 128 x 128 gives 65664 and does not.
  auto length = static_cast<std::uint16_t>(raw.size());
  zlib.insert(zlib.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
  zlib.insert(zlib.end(), raw.begin(), raw.end());
  // Adler-32 of the uncompressed rows, which ends the zlib stream.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put32(zlib, (b << 16) | a);
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  chunk(file, "IHDR", header);
  chunk(file, "IDAT", zlib);
  chunk(file, "IEND", {});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

}  // namespace test_png
