#include "png_codec.h"

#include "wide_text.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include <cstring>
#include <new>

namespace atil_detail {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Size and kind of a PNG file, as its header says. Thread-safety: a plain value.
struct PngShape {
  std::int32_t width;   // pixels in a row
  std::int32_t height;  // rows
  bool grey;            // grey without alpha: read as 8-bit grey
};

using UniqueFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Begins reading a PNG file, opened here rather than by libpng, which takes
// narrow names that on Windows are not UTF-8. The file stays open until the
// image is freed.
bool beginRead(png_image& image, const std::string& path, UniqueFile& file) {
  file.reset(widetext::openFile(path, "rb"));
  return file != nullptr && png_image_begin_read_from_stdio(&image, file.get()) != 0;
}

// Reads the header; false when the file is not a PNG libpng can read or is
// larger than a frame may be.
bool readPngShape(const std::string& path, PngShape& shape) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  UniqueFile file(nullptr, std::fclose);
  if (!beginRead(image, path, file)) return false;
  bool fits = image.width > 0 && image.height > 0 && image.width <= 0x7FFFFFFF / 4 && image.height <= 0x7FFFFFFF;
  shape = {static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height),
           (image.format & (PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA)) == 0};
  png_image_free(&image);
  return fits;
}

// Decodes the whole file at creation into grey or RGBA rows, top row first.
// Thread-safety: one thread at a time.
class PngRowIterator final : public StoredRowsIterator {
 public:
  PngRowIterator(std::string path, const PngShape& shape)
      : StoredRowsIterator(shape.width, shape.height), m_path(std::move(path)), m_shape(shape) {}

  std::int32_t rowSize() const override { return m_shape.grey ? m_shape.width : m_shape.width * 4; }

 private:
  // Decodes the file; null when it fails or no longer has the frame's shape.
  std::unique_ptr<std::uint8_t[]> readRows() override {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    UniqueFile file(nullptr, std::fclose);
    if (!beginRead(image, m_path, file)) return nullptr;
    image.format = m_shape.grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
    if (image.width != static_cast<png_uint_32>(m_shape.width) ||
        image.height != static_cast<png_uint_32>(m_shape.height)) {
      png_image_free(&image);
      return nullptr;
    }
    std::unique_ptr<std::uint8_t[]> rows(new (std::nothrow) std::uint8_t[totalBytes()]);
    if (rows == nullptr) {
      png_image_free(&image);
      return nullptr;
    }
    // finish_read releases the image's resources whatever its outcome.
    if (png_image_finish_read(&image, nullptr, rows.get(), 0, nullptr) == 0) return nullptr;
    return rows;
  }

  void deliverRow(const std::uint8_t* rows, std::int32_t index, std::uint8_t* target) const override {
    const auto bytes = static_cast<std::size_t>(rowSize());
    std::memcpy(target, rows + bytes * static_cast<std::size_t>(index), bytes);
  }

  std::size_t totalBytes() const {
    return static_cast<std::size_t>(rowSize()) * static_cast<std::size_t>(m_shape.height);
  }

  std::string m_path;  // the file, as the file system takes it
  PngShape m_shape;    // the frame's size and kind
};

// Thread-safety: as BuiltInFrame.
class PngFrame final : public BuiltInFrame {
 public:
  PngFrame(std::string path, const PngShape& shape)
      : BuiltInFrame({shape.width, shape.height, shape.grey, Atil::kRowOrderTopDown, Atil::kResolutionNone, 0, 0}),
        m_path(std::move(path)),
        m_shape(shape) {}

  std::unique_ptr<Atil::RowIteratorInterface> rowIterator() override {
    auto iterator = std::make_unique<PngRowIterator>(m_path, m_shape);
    if (!iterator->load()) return nullptr;
    return iterator;
  }

 private:
  std::string m_path;  // the file, as the file system takes it
  PngShape m_shape;    // the frame's size and kind
};

// Thread-safety: as BuiltInFile.
class PngFile final : public BuiltInFile {
 public:
  PngFile(Atil::ImageFormatCodec* codec, const Atil::FileSpecifier& file, const PngShape& shape)
      : BuiltInFile(codec, file), m_shape(shape) {}

  std::unique_ptr<Atil::ReadImageFileFrameInterface> frame(std::int32_t index) override {
    if (index != 0) return nullptr;
    return std::make_unique<PngFrame>(fileSpecifier().fileSystemPath(), m_shape);
  }

 private:
  PngShape m_shape;  // the shape read at open
};

}  // namespace

PngFormatCodec::PngFormatCodec()
    : BuiltInCodec(u"PNG", u"Portable Network Graphics", {u"png"}, sizeof(kPngSignature)) {}

bool PngFormatCodec::recogniseHeader(const std::uint8_t* header, std::size_t size) const {
  return header != nullptr && size >= sizeof(kPngSignature) &&
         std::memcmp(header, kPngSignature, sizeof(kPngSignature)) == 0;
}

std::unique_ptr<Atil::ReadImageFileInterface> PngFormatCodec::openFile(const Atil::FileSpecifier& file,
                                                                       std::int32_t& error) {
  std::string path = file.fileSystemPath();
  std::vector<std::uint8_t> signature = readLeadingBytes(path, sizeof(kPngSignature));
  if (signature.empty()) {
    error = kErrorUnreadable;
    return nullptr;
  }
  PngShape shape{};
  if (!recogniseHeader(signature.data(), signature.size()) || !readPngShape(path, shape)) {
    error = kErrorBadHeader;
    return nullptr;
  }
  return std::make_unique<PngFile>(this, file, shape);
}

}  // namespace atil_detail
