#include "bmp_codec.h"

#include "bmp_format.h"

#include <filesystem>
#include <fstream>
#include <new>

namespace atil_detail {

namespace {

// Reads the stored rows of a BMP and delivers them in the order stored, as
// RGBA with alpha 255: bottom row first for a bottom-up file.
// Thread-safety: one thread at a time.
class BmpRowIterator final : public StoredRowsIterator {
 public:
  BmpRowIterator(std::string path, const BmpLayout& layout)
      : StoredRowsIterator(layout.width, layout.height), m_path(std::move(path)), m_layout(layout) {}

  std::int32_t rowSize() const override { return m_layout.width * 4; }

 private:
  std::unique_ptr<std::uint8_t[]> readRows() override {
    std::unique_ptr<std::uint8_t[]> rows(new (std::nothrow) std::uint8_t[m_layout.pixelBytes]);
    if (rows == nullptr) return nullptr;
    std::ifstream in(m_path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(m_layout.pixelOffset));
    in.read(reinterpret_cast<char*>(rows.get()), static_cast<std::streamsize>(m_layout.pixelBytes));
    if (!in || static_cast<std::uint64_t>(in.gcount()) != m_layout.pixelBytes) return nullptr;
    return rows;
  }

  void deliverRow(const std::uint8_t* rows, std::int32_t index, std::uint8_t* target) const override {
    const std::uint8_t* source = rows + m_layout.stride * static_cast<std::uint64_t>(index);
    for (std::int32_t x = 0; x < m_layout.width; ++x, source += 3, target += 4) {
      target[0] = source[2];
      target[1] = source[1];
      target[2] = source[0];
      target[3] = 255;
    }
  }

  std::string m_path;  // the file, as the file system takes it
  BmpLayout m_layout;  // where and how the rows are stored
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
