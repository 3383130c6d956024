// The layout of an uncompressed 24-bit BMP file, read from its headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace atil_detail {

// The file header (14 bytes) and the smallest information header (40 bytes).
constexpr std::size_t kBmpHeadersSize = 54;

// Thread-safety: a plain value.
struct BmpLayout {
  std::int32_t width;             // pixels in a row, > 0
  std::int32_t height;            // rows, > 0
  bool topDown;                   // rows stored top row first (negative height in the file)
  std::uint32_t pixelOffset;      // file offset of the first stored row
  std::uint64_t stride;           // bytes a stored row takes, padded to a multiple of 4
  std::uint64_t pixelBytes;       // stride x height
  std::int32_t xPixelsPerMetre;   // as the file says; 0 when unknown
  std::int32_t yPixelsPerMetre;   // as the file says; 0 when unknown
};

// Bytes of one stored 24-bit row of `width` pixels.
constexpr std::uint64_t bmpStride(std::int32_t width) {
  return (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
}

// The layout of a 24-bit, uncompressed, single-plane BMP; empty for anything
// else or for headers shorter than kBmpHeadersSize.
std::optional<BmpLayout> parseBmpHeaders(const std::uint8_t* bytes, std::size_t size);

}  // namespace atil_detail
