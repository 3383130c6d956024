#include "bmp_codec.h"

#include "bmp_format.h"
#include "wide_text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace atil_detail {

namespace {

// Stored BGR pixels as RGBA with alpha 255.
void bgrToRgbaPortable(const std::uint8_t* source, std::uint8_t* target, std::int32_t width) {
  for (std::int32_t x = 0; x < width; ++x, source += 3, target += 4) {
    target[0] = source[2];
    target[1] = source[1];
    target[2] = source[0];
    target[3] = 255;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step with one byte shuffle. Each load reads 16 bytes of which
// 12 are the four pixels; the source has room for the 4 read past a row.
__attribute__((target("ssse3"))) void bgrToRgbaShuffled(const std::uint8_t* source, std::uint8_t* target,
                                                        std::int32_t width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  std::int32_t x = 0;
  for (; x + 4 <= width; x += 4, source += 12, target += 16) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_or_si128(_mm_shuffle_epi8(pixels, order), opaque));
  }
  bgrToRgbaPortable(source, target, width - x);
}
#endif

using RowConversion = void (*)(const std::uint8_t*, std::uint8_t*, std::int32_t);

RowConversion fastestConversion() {
#if defined(__x86_64__) || defined(__i386__)
  static const RowConversion conversion = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") ? &bgrToRgbaShuffled : &bgrToRgbaPortable;
  }();
  return conversion;
#else
  return &bgrToRgbaPortable;
#endif
}

struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Delivers the stored rows of a BMP in the order stored, as RGBA with alpha
// 255: bottom row first for a bottom-up file. Rows are read from the file a
// few megabytes at a time as they are asked for, never the whole file at
// once, so that loading a large bitmap runs near the speed of its bytes.
// Thread-safety: one thread at a time.
class BmpRowIterator final : public Atil::RowIteratorInterface {
 public:
  BmpRowIterator(std::string path, const BmpLayout& layout) : m_path(std::move(path)), m_layout(layout) {}

  // Opens the file and reads the first rows; false when the file does not
  // hold every row its headers promise.
  bool load() {
    m_file.reset(widetext::openFile(m_path, "rb"));
    if (!m_file || std::fseek(m_file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(m_file.get());
    if (size < 0 || static_cast<std::uint64_t>(size) < m_layout.pixelOffset + m_layout.pixelBytes) return false;
    m_nextOffset = ~std::uint64_t{0};
    return readChunk(0);
  }

  std::int32_t rowSize() const override { return m_layout.width * 4; }
  std::int32_t rowCount() const override { return m_layout.height; }
  std::int32_t columnCount() const override { return m_layout.width; }

  void copyRow(Atil::RowBuffer* row) override {
    if (row == nullptr || m_current >= m_layout.height || row->bytes() == nullptr || row->capacity() < rowSize())
      return;
    const std::uint8_t* stored = storedRow(m_current);
    if (stored != nullptr) fastestConversion()(stored, row->bytes(), m_layout.width);
  }

  bool advance() override {
    if (m_current < m_layout.height) ++m_current;
    return m_current < m_layout.height;
  }

  std::int32_t rewind() override {
    m_current = 0;
    return 0;
  }

  void release() override {
    m_file.reset();
    m_chunk.reset();
    m_chunkRows = 0;
    m_current = 0;
  }

 private:
  static constexpr std::uint64_t kChunkBytes = std::uint64_t{4} << 20;  // rows read at a time, at least one
  static constexpr std::size_t kReadSlack = 16;                           // a conversion reads this far past a row

  // Stored row `index` (in stored order); null when the file no longer holds it.
  const std::uint8_t* storedRow(std::int32_t index) {
    if (index < m_chunkFirst || index >= m_chunkFirst + m_chunkRows) {
      if (!readChunk(index)) return nullptr;
    }
    return m_chunk.get() + m_layout.stride * static_cast<std::uint64_t>(index - m_chunkFirst);
  }

  bool readChunk(std::int32_t first) {
    m_chunkRows = 0;
    const std::uint64_t perChunk = std::max<std::uint64_t>(1, kChunkBytes / m_layout.stride);
    const auto rows = static_cast<std::int32_t>(
        std::min<std::uint64_t>(perChunk, static_cast<std::uint64_t>(m_layout.height - first)));
    const std::size_t bytes = static_cast<std::size_t>(m_layout.stride * static_cast<std::uint64_t>(rows));
    if (!m_chunk) {
      m_chunk.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m_layout.stride * perChunk) + kReadSlack]());
      if (!m_chunk) return false;
    }
    if (!m_file) {
      m_file.reset(widetext::openFile(m_path, "rb"));
      if (!m_file) return false;
    }
    const std::uint64_t offset = m_layout.pixelOffset + m_layout.stride * static_cast<std::uint64_t>(first);
    if (offset != m_nextOffset && std::fseek(m_file.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
    if (std::fread(m_chunk.get(), 1, bytes, m_file.get()) != bytes) {
      m_nextOffset = ~std::uint64_t{0};
      return false;
    }
    m_nextOffset = offset + bytes;
    m_chunkFirst = first;
    m_chunkRows = rows;
    return true;
  }

  std::string m_path;                         // the file, as the file system takes it
  BmpLayout m_layout;                         // where and how the rows are stored
  std::unique_ptr<std::FILE, FileClose> m_file;  // open from the first read until release
  std::unique_ptr<std::uint8_t[]> m_chunk;    // stored rows m_chunkFirst.., with slack after
  std::int32_t m_chunkFirst = 0;              // the first stored row in m_chunk
  std::int32_t m_chunkRows = 0;               // rows in m_chunk; 0 when it holds none
  std::uint64_t m_nextOffset = 0;             // where the file stands after the last read; all ones when unknown
  std::int32_t m_current = 0;                 // the row the next copy delivers
};

// Thread-safety: as BuiltInFrame.
class BmpFrame final : public BuiltInFrame {
 public:
  BmpFrame(std::string path, const BmpLayout& layout)
      : BuiltInFrame({layout.width, layout.height, false,
                      layout.topDown ? Atil::kRowOrderTopDown : Atil::kRowOrderBottomUp,
                      Atil::kResolutionPerMetre, layout.xPixelsPerMetre, layout.yPixelsPerMetre}),
        m_path(std::move(path)),
        m_layout(layout) {}

  std::unique_ptr<Atil::RowIteratorInterface> rowIterator() override {
    auto iterator = std::make_unique<BmpRowIterator>(m_path, m_layout);
    if (!iterator->load()) return nullptr;
    return iterator;
  }

 private:
  std::string m_path;  // the file, as the file system takes it
  BmpLayout m_layout;  // where and how the rows are stored
};

// Thread-safety: as BuiltInFile.
class BmpFile final : public BuiltInFile {
 public:
  BmpFile(Atil::ImageFormatCodec* codec, const Atil::FileSpecifier& file, const BmpLayout& layout)
      : BuiltInFile(codec, file), m_layout(layout) {}

  std::unique_ptr<Atil::ReadImageFileFrameInterface> frame(std::int32_t index) override {
    if (index != 0) return nullptr;
    return std::make_unique<BmpFrame>(fileSpecifier().fileSystemPath(), m_layout);
  }

 private:
  BmpLayout m_layout;  // the layout read at open
};

}  // namespace

BmpFormatCodec::BmpFormatCodec() : BuiltInCodec(u"BMP", u"Windows Bitmap (24-bit)", {u"bmp", u"dib"}, kBmpHeadersSize) {}

bool BmpFormatCodec::recogniseHeader(const std::uint8_t* header, std::size_t size) const {
  return parseBmpHeaders(header, size).has_value();
}

std::unique_ptr<Atil::ReadImageFileInterface> BmpFormatCodec::openFile(const Atil::FileSpecifier& file,
                                                                       std::int32_t& error) {
  std::string path = file.fileSystemPath();
  std::vector<std::uint8_t> headers = readLeadingBytes(path, kBmpHeadersSize);
  if (headers.empty()) {
    error = kErrorUnreadable;
    return nullptr;
  }
  std::optional<BmpLayout> layout = parseBmpHeaders(headers.data(), headers.size());
  if (!layout) {
    error = kErrorBadHeader;
    return nullptr;
  }
  std::error_code failed;
  std::uintmax_t fileSize = std::filesystem::file_size(path, failed);
  if (failed || fileSize < layout->pixelOffset + layout->pixelBytes) {
    error = failed ? kErrorUnreadable : kErrorTruncated;
    return nullptr;
  }
  return std::make_unique<BmpFile>(this, file, *layout);
}

}  // namespace atil_detail
