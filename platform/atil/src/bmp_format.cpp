/*
 * Decodes the leading headers of a BMP file into a BmpLayout, assembling each little-endian field
 * byte by byte so that neither buffer alignment nor the host's byte order matters. An input that
 * is too short, or whose format, size or pixel offset is not accepted, gives an empty optional.
 */
#include "bmp_format.h"

#include <algorithm>
#include <limits>

namespace atil_detail {

namespace {

std::uint32_t readU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int32_t readI32(const std::uint8_t* p) { return static_cast<std::int32_t>(readU32(p)); }

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;

}  // namespace

std::optional<BmpLayout> parseBmpHeaders(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size < kBmpHeadersSize || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  const std::uint8_t* info = bytes + 14;
  std::uint32_t infoSize = readU32(info);
  std::int32_t width = readI32(info + 4);
  std::int32_t height = readI32(info + 8);
  // Later information headers (V4, V5) only append fields.
  if (infoSize < kInfoHeaderSize || readU16(info + 12) != 1 || readU16(info + 14) != 24 ||
      readU32(info + 16) != kUncompressed)
    return std::nullopt;
  // The smallest 32-bit value is refused because negating it below would overflow. Otherwise the
  // sign only carries the row order: -600 becomes 600 rows with topDown set.
  if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
  std::uint32_t pixelOffset = readU32(bytes + 10);
  if (pixelOffset < 14 + infoSize) return std::nullopt;
  BmpLayout layout{};
  layout.width = width;
  layout.topDown = height < 0;
  layout.height = height < 0 ? -height : height;
  layout.pixelOffset = pixelOffset;
  layout.stride = bmpStride(width);
  layout.pixelBytes = layout.stride * static_cast<std::uint64_t>(layout.height);
  // Negative densities become 0, which the layout defines as unknown.
  layout.xPixelsPerMetre = std::max(readI32(info + 24), 0);
  layout.yPixelsPerMetre = std::max(readI32(info + 28), 0);
  return layout;
}

}  // namespace atil_detail
