#include "plot/bmp_writer.h"

#include "image/file_path.h"
#include "tiles/cpu_features.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#ifdef VELTRANE_X86
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kHeadersSize = 14 + 40;      // file header and information header
constexpr std::uint32_t kPixelsPerMetre = 47244;   // 1200 pixels per inch, the plot resolution
// Rows converted before each write: few writes (each costs the file system
// a fixed amount), and the chunk still in the processor's cache when the
// write copies it out.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

void putU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putU32(std::uint8_t* p, std::uint32_t v) {
  putU16(p, v);
  putU16(p + 2, v >> 16);
}

// One row of RGBA pixels as blue, green, red.
void rgbaRowToBgrPortable(const std::uint8_t* src, std::uint8_t* dst, std::int32_t width) {
  for (std::int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

#ifdef VELTRANE_X86
// Four pixels a step with one byte shuffle. Each store writes 16 bytes of
// which 12 are pixels; the rest is overwritten by the next step, and the
// loop stops while a whole store still fits the row.
VELTRANE_TARGET("ssse3") void rgbaRowToBgrShuffled(const std::uint8_t* src, std::uint8_t* dst,
                                                           std::int32_t width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::int32_t x = 0;
  for (; x + 6 <= width; x += 4, src += 16, dst += 12)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), order));
  rgbaRowToBgrPortable(src, dst, width - x);
}

// Eight pixels a step: the shuffle packs each half's four pixels into its
// first 12 bytes, the permutation closes the gap between the halves. Each
// store writes 32 bytes of which 24 are pixels, the rest overwritten by the
// next step; the loop stops while a whole store still fits the row.
VELTRANE_TARGET("avx2") void rgbaRowToBgrAvx2(const std::uint8_t* src, std::uint8_t* dst,
                                                      std::int32_t width) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                         2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i close = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  std::int32_t x = 0;
  for (; x + 11 <= width; x += 8, src += 32, dst += 24) {
    const __m256i packed = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permutevar8x32_epi32(packed, close));
  }
  rgbaRowToBgrPortable(src, dst, width - x);
}

using RowConversion = void (*)(const std::uint8_t*, std::uint8_t*, std::int32_t);

RowConversion fastestRowConversion() {
  static const RowConversion conversion = [] {
    if (cpuHasAvx2()) return &rgbaRowToBgrAvx2;
    return cpuHasSsse3() ? &rgbaRowToBgrShuffled : &rgbaRowToBgrPortable;
  }();
  return conversion;
}
#else
using RowConversion = void (*)(const std::uint8_t*, std::uint8_t*, std::int32_t);
RowConversion fastestRowConversion() { return &rgbaRowToBgrPortable; }
#endif

struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Fills the file and information headers.
void putHeaders(std::uint8_t* headers, std::int32_t width, std::int32_t height, std::uint64_t fileSize) {
  headers[0] = 'B';
  headers[1] = 'M';
  putU32(&headers[2], static_cast<std::uint32_t>(fileSize));
  putU32(&headers[6], 0);
  putU32(&headers[10], static_cast<std::uint32_t>(kHeadersSize));
  std::uint8_t* info = &headers[14];
  std::fill(info, info + 40, std::uint8_t{0});
  putU32(info, 40);
  putU32(info + 4, static_cast<std::uint32_t>(width));
  putU32(info + 8, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
  putU16(info + 12, 1);
  putU16(info + 14, 24);
  putU32(info + 20, static_cast<std::uint32_t>(fileSize - kHeadersSize));
  putU32(info + 24, kPixelsPerMetre);
  putU32(info + 28, kPixelsPerMetre);
}

// Writes headers and rows to an open, unbuffered file; false on the first
// failed write.
bool writeContents(std::FILE* file, const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                   std::uint64_t stride, std::uint64_t fileSize) {
  // Whole rows are converted into one chunk and written together, the
  // headers in front of the first; the padding bytes of each row stay zero.
  const std::size_t rowsPerChunk = static_cast<std::size_t>(std::max<std::uint64_t>(1, kChunkBytes / stride));
  const std::size_t chunkRows = std::min(rowsPerChunk, static_cast<std::size_t>(height));
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kHeadersSize + chunkRows * stride]());
  if (!buffer) return false;
  putHeaders(buffer.get(), width, height, fileSize);
  std::uint8_t* const chunk = buffer.get() + kHeadersSize;
  const std::size_t sourceStride = static_cast<std::size_t>(width) * 4;
  const RowConversion convert = fastestRowConversion();
  std::size_t stored = 0;  // rows written so far, from the bottom
  std::size_t lead = kHeadersSize;  // bytes in front of the chunk's rows in this write
  while (stored < static_cast<std::size_t>(height)) {
    const std::size_t rows = std::min(chunkRows, static_cast<std::size_t>(height) - stored);
    // The chunk holds source rows first .. first + rows - 1, the last of
    // them first. They are read top down, in the order they lie in memory:
    // the processor fetches ahead of an ascending read, and rows read bottom
    // up would start each row (and each page) uncached.
    const std::size_t first = static_cast<std::size_t>(height) - stored - rows;
    for (std::size_t r = 0; r < rows; ++r)
      convert(rgba + (first + r) * sourceStride, chunk + (rows - 1 - r) * stride, width);
    const std::size_t bytes = lead + rows * static_cast<std::size_t>(stride);
    if (std::fwrite(chunk - lead, 1, bytes, file) != bytes) return false;
    stored += rows;
    lead = 0;
  }
  return true;
}

}  // namespace

bool writeBmp24(const std::wstring& path, const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                BmpWriteFailure* failure) {
  BmpWriteFailure ignored;
  BmpWriteFailure& why = failure != nullptr ? *failure : ignored;
  why = BmpWriteFailure::kInvalid;
  if (rgba == nullptr || width <= 0 || height <= 0 || path.empty()) return false;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
  const std::uint64_t fileSize = kHeadersSize + stride * static_cast<std::uint64_t>(height);
  if (fileSize > 0xFFFFFFFFu) return false;  // the header's size fields are 32 bits

  why = BmpWriteFailure::kWrite;
  try {
    // Either separator, as DeleteFileW reads it, so that a failed tile's file
    // is the one deleted.
    const std::filesystem::path name = fileSystemPath(path);
    // "x": created new or not at all. An existing name (a planted file or a
    // link, dangling or not) fails here, so nothing is written through it.
    errno = 0;
    std::unique_ptr<std::FILE, FileClose> file(openFile(name, "wbx"));
    if (!file) {
      if (errno == EEXIST) why = BmpWriteFailure::kNameTaken;
      return false;
    }
    // Every write is a whole chunk: the stream's own buffer would only add a copy.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    std::error_code error;
    std::filesystem::permissions(name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, error);
    bool written = !error && writeContents(file.get(), rgba, width, height, stride, fileSize);
    written = std::fclose(file.release()) == 0 && written;
    if (!written) std::filesystem::remove(name, error);  // the file is this call's own
    if (written) why = BmpWriteFailure::kNone;
    return written;
  } catch (...) {
    return false;
  }
}
