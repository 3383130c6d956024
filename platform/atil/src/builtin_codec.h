// What the host's own codecs share: their constant answers, texts and
// extensions, recognition from the leading file bytes, and a frame of one
// known size and data model.
#pragma once

#include "atil/image_format_codec.h"
#include "atil/row_buffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace atil_detail {

// Codes of BuiltInCodec::lastError.
enum BuiltInError : std::int32_t {
  kErrorNone = 0,
  kErrorNoPath = 1,      // the specifier names no file
  kErrorUnreadable = 2,  // the file cannot be opened or read
  kErrorBadHeader = 3,   // not a file of the format, or a variant it does not read
  kErrorTruncated = 4,   // the file is shorter than its header says
};

// Reads up to `count` leading bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> readLeadingBytes(const std::string& fileSystemPath, std::size_t count);

// Thread-safety: the descriptive answers are immutable; lastError is the
// outcome of the most recent open from any thread.
class BuiltInCodec : public Atil::ImageFormatCodec {
 public:
  void accessModes(std::int32_t& canRead, std::int32_t& canWrite, std::int32_t& canAppend,
                   std::int32_t& canUpdate, std::int32_t& readsRows) const override;
  void dataModelMasks(std::int32_t& readable, std::int32_t& writable) const override;
  std::int32_t maxFrameCount() const override { return 1; }
  bool isFileNameAccepted(const Atil::FileSpecifier& file) const override;
  std::int32_t compressionCount() const override { return 0; }
  std::int32_t writeOptionCount() const override { return 0; }
  std::int32_t metadataFormatCount() const override { return 0; }
  bool supportsInterfaceVersion(std::int32_t version) const override { return version == Atil::kHostInterfaceVersion; }
  bool readsFromStreams() const override { return false; }
  std::int32_t extensionCount() const override { return static_cast<std::int32_t>(m_extensions.size()); }
  void extension(std::int32_t index, Atil::StringBuffer& out) const override;
  void formatName(Atil::StringBuffer& out) const override;
  void description(Atil::StringBuffer& out) const override;
  void vendorCredit(Atil::StringBuffer& out) const override;
  // Decides from `header`, or from the file's own leading bytes when the
  // header is missing or too short to decide.
  std::int32_t recognise(const Atil::FileSpecifier& file, const std::uint8_t* header,
                         std::size_t headerSize) const override;
  bool recognisesFromHeader() const override { return true; }
  std::unique_ptr<Atil::ReadImageFileInterface> openForPreview(const Atil::FileSpecifier* file) override;
  std::unique_ptr<Atil::ReadImageFileInterface> open(const Atil::FileSpecifier* file) override;
  std::int32_t lastError() const override { return m_lastError; }
  std::unique_ptr<Atil::ReadImageFileInterface> openFromProvider(const Atil::FileSpecifierProvider* provider) override;
  bool isExtensionSupported(const char* extension) const override;

 protected:
  BuiltInCodec(std::u16string name, std::u16string description, std::vector<std::u16string> extensions,
               std::size_t headerBytesNeeded);
  // Whether leading bytes (at least headerBytesNeeded of them, unless the
  // file is shorter) are those of a file this codec reads.
  virtual bool recogniseHeader(const std::uint8_t* header, std::size_t size) const = 0;
  // Opens a specifier that has a path; null with `error` set on failure.
  virtual std::unique_ptr<Atil::ReadImageFileInterface> openFile(const Atil::FileSpecifier& file,
                                                                 std::int32_t& error) = 0;

 private:
  std::u16string m_name;                     // format name
  std::u16string m_description;              // one-line description
  std::vector<std::u16string> m_extensions;  // lower case, no dot
  std::size_t m_headerBytesNeeded;           // leading bytes recogniseHeader needs
  std::atomic<std::int32_t> m_lastError{kErrorNone};  // outcome of the last open
};

// The layout a built-in frame delivers. Thread-safety: a plain value.
struct FrameShape {
  std::int32_t width;    // pixels in a row
  std::int32_t height;   // rows
  bool grey;             // 8-bit grey rows, else 32-bit RGBA rows
  std::int32_t rowOrder; // Atil::RowOrder of the rows the iterator delivers
  std::int32_t resolutionUnit;        // Atil::ResolutionUnit
  std::int32_t horizontalResolution;  // pixels per unit; 0 when unknown
  std::int32_t verticalResolution;    // pixels per unit; 0 when unknown
};

// Thread-safety: immutable after construction except through rowIterator,
// which one thread calls at a time.
class BuiltInFrame : public Atil::ReadImageFileFrameInterface {
 public:
  explicit BuiltInFrame(const FrameShape& shape) : m_shape(shape) {}

  bool supportsRowOrder(std::int32_t rowOrder) const override { return rowOrder == m_shape.rowOrder; }
  std::int32_t frameIndex() const override { return 0; }
  void sizeAndStatus(std::int32_t& height, std::int32_t& width, std::int32_t& status) const override;
  void size(std::int32_t& height, std::int32_t& width) const override;
  std::int32_t dataModelKind() const override;
  std::int32_t colorChannelCount() const override;
  std::int32_t bitsPerPixel() const override { return m_shape.grey ? 8 : 32; }
  std::int32_t resolutionUnit() const override { return m_shape.resolutionUnit; }
  std::int32_t horizontalResolution() const override { return m_shape.horizontalResolution; }
  std::int32_t verticalResolution() const override { return m_shape.verticalResolution; }
  std::int32_t paletteEntryCount() const override { return 0; }
  std::int32_t metadataCount() const override { return 0; }
  void discardCachedData() override {}
  bool isTiled() const override { return false; }
  std::int32_t tileWidth() const override { return 0; }
  std::int32_t tileHeight() const override { return 0; }
  std::int32_t tileCount() const override { return 0; }

 protected:
  const FrameShape& shape() const { return m_shape; }

 private:
  FrameShape m_shape;  // size and layout of the frame
};

// A row iterator over rows read into memory in one go: the row position, the
// counts, rewind and release. A format says how its rows are read in and how
// a stored row becomes a delivered one. Thread-safety: one thread at a time.
class StoredRowsIterator : public Atil::RowIteratorInterface {
 public:
  // Reads the rows; false when the file no longer holds them.
  bool load();
  // Delivers the current row into a row object that has room for it; nothing otherwise.
  void copyRow(Atil::RowBuffer* row) final;
  bool advance() final;
  std::int32_t rowCount() const final { return m_height; }
  std::int32_t columnCount() const final { return m_width; }
  std::int32_t rewind() final;
  void release() final;

 protected:
  StoredRowsIterator(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}
  // Every stored row, in a new array; null when they cannot be read.
  virtual std::unique_ptr<std::uint8_t[]> readRows() = 0;
  // Writes stored row `index` of `rows` as rowSize() delivered bytes.
  virtual void deliverRow(const std::uint8_t* rows, std::int32_t index, std::uint8_t* target) const = 0;

 private:
  std::int32_t m_width;                     // pixels in a row
  std::int32_t m_height;                    // rows
  std::unique_ptr<std::uint8_t[]> m_rows;   // the stored rows; null before load or after release
  std::int32_t m_current = 0;               // the row the next copy delivers
};

// Thread-safety: immutable after construction; frame() may be called from
// one thread at a time.
class BuiltInFile : public Atil::ReadImageFileInterface {
 public:
  BuiltInFile(Atil::ImageFormatCodec* codec, const Atil::FileSpecifier& file) : m_codec(codec), m_file(file) {}

  Atil::ImageFormatCodec* codec() const override { return m_codec; }
  const Atil::FileSpecifier& fileSpecifier() const override { return m_file; }
  std::int32_t frameCount() const override { return 1; }
  Atil::FileSpecifier& copyFileSpecifier(Atil::FileSpecifier& out) const override;
  std::int32_t openMode() const override { return Atil::kOpenForReading; }

 private:
  Atil::ImageFormatCodec* m_codec;  // the codec that opened the file, not owned
  Atil::FileSpecifier m_file;       // the file as the host named it
};

}  // namespace atil_detail
