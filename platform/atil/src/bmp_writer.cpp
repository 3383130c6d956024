/*
 * Writes RGBA pixels, given top row first, as an uncompressed 24-bit BMP with either row order.
 * The headers are built in a zeroed array, then each row is converted in one reused buffer and
 * streamed out, so memory use stays at one row. Alpha is dropped.
 */
#include "atil/bmp_writer.h"

#include "wide_text.h"
#include "atil/file_specifier.h"
#include "bmp_format.h"

#include <array>
#include <fstream>
#include <vector>

namespace atil_host {

namespace {

void putU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putU32(std::uint8_t* p, std::uint32_t v) {
  putU16(p, v);
  putU16(p + 2, v >> 16);
}

constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 pixels per inch

}  // namespace

bool writeBmp24(const std::wstring& path, std::int32_t width, std::int32_t height, const std::uint8_t* rgbaTopDown,
                bool topDown) {
  if (width <= 0 || height <= 0 || rgbaTopDown == nullptr) return false;
  const std::uint64_t stride = atil_detail::bmpStride(width);
  const std::uint64_t pixelBytes = stride * static_cast<std::uint64_t>(height);
  const std::uint64_t fileSize = atil_detail::kBmpHeadersSize + pixelBytes;
  // The header holds the file size in 32 bits, so a larger image is refused before the target file
  // is created or truncated.
  if (fileSize > 0xFFFFFFFFu) return false;

  std::array<std::uint8_t, atil_detail::kBmpHeadersSize> headers{};
  headers[0] = 'B';
  headers[1] = 'M';
  putU32(&headers[2], static_cast<std::uint32_t>(fileSize));
  putU32(&headers[10], static_cast<std::uint32_t>(atil_detail::kBmpHeadersSize));
  std::uint8_t* info = &headers[14];
  putU32(info, 40);
  putU32(info + 4, static_cast<std::uint32_t>(width));
  // A negative height, stored as two's complement, marks rows as top-down; parseBmpHeaders reads
  // it back the same way.
  putU32(info + 8, static_cast<std::uint32_t>(topDown ? -height : height));
  putU16(info + 12, 1);
  putU16(info + 14, 24);
  putU32(info + 20, static_cast<std::uint32_t>(pixelBytes));
  putU32(info + 24, kPixelsPerMetre);
  putU32(info + 28, kPixelsPerMetre);

  std::ofstream out(widetext::fileSystemPathFromUtf8(Atil::FileSpecifier(path).fileSystemPath()),
                    std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(headers.data()), headers.size());
  // Zeroed once: the pixel loop never touches the padding. At width 3 the stride is 12, pixels
  // fill bytes 0 to 8 and bytes 9 to 11 stay zero.
  std::vector<std::uint8_t> row(stride, 0);
  const std::size_t sourceStride = static_cast<std::size_t>(width) * 4;
  for (std::int32_t stored = 0; stored < height && out; ++stored) {
    // For three bottom-up rows, stored rows 0, 1, 2 take source rows 2, 1, 0.
    std::int32_t y = topDown ? stored : height - 1 - stored;
    const std::uint8_t* source = rgbaTopDown + sourceStride * static_cast<std::size_t>(y);
    for (std::int32_t x = 0; x < width; ++x) {
      row[3 * static_cast<std::size_t>(x)] = source[4 * x + 2];
      row[3 * static_cast<std::size_t>(x) + 1] = source[4 * x + 1];
      row[3 * static_cast<std::size_t>(x) + 2] = source[4 * x];
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(stride));
  }
  // Closing flushes the buffered bytes, so a failure in that last write still reaches the result.
  out.close();
  return !out.fail();
}

}  // namespace atil_host
