// An image file format plugged into the host's imaging library: it describes
// the format, recognises its files and opens them for reading.
#pragma once

#include "atil/file_specifier.h"
#include "atil/file_specifier_provider.h"
#include "atil/read_image_file.h"
#include "atil/string_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Atil {

// Answers of ImageFormatCodec::recognise; the host reads a file only on kRecognised.
enum RecognitionAnswer : std::int32_t {
  kRecognised = 0,
  kNotRecognised = 2,
};

// The codec interface version this host speaks; a codec that does not
// support it is refused at registration.
constexpr std::int32_t kHostInterfaceVersion = 1;

// Thread-safety: the host calls a codec from its main thread; codecs keep no
// state between calls unless they say otherwise.
class ImageFormatCodec {
 public:
  // The operations in the host's slot order.
  virtual ~ImageFormatCodec() = default;
  // 1 or 0 each. The host reads only codecs with canRead 1 and readsRows 1.
  virtual void accessModes(std::int32_t& canRead, std::int32_t& canWrite, std::int32_t& canAppend,
                           std::int32_t& canUpdate, std::int32_t& readsRows) const = 0;
  // Masks of dataModelBit(kind) for the data models read and written.
  virtual void dataModelMasks(std::int32_t& readable, std::int32_t& writable) const = 0;
  virtual std::int32_t maxFrameCount() const = 0;
  // Whether the format claims a file by its name.
  virtual bool isFileNameAccepted(const FileSpecifier& file) const = 0;
  virtual std::int32_t compressionCount() const = 0;
  virtual std::int32_t writeOptionCount() const = 0;
  virtual std::int32_t metadataFormatCount() const = 0;
  virtual bool supportsInterfaceVersion(std::int32_t version) const = 0;
  // Whether files can be read from in-memory streams, not only by name.
  virtual bool readsFromStreams() const = 0;
  virtual std::int32_t extensionCount() const = 0;
  // Writes extension `index` (no dot); writes nothing for an index out of range.
  virtual void extension(std::int32_t index, StringBuffer& out) const = 0;
  virtual void formatName(StringBuffer& out) const = 0;
  virtual void description(StringBuffer& out) const = 0;
  virtual void vendorCredit(StringBuffer& out) const = 0;
  // kRecognised when the file is of this format, else kNotRecognised. The
  // host passes the file's first bytes as a hint (header may be null).
  virtual std::int32_t recognise(const FileSpecifier& file, const std::uint8_t* header,
                                 std::size_t headerSize) const = 0;
  // Whether recognise can decide from the header bytes alone.
  virtual bool recognisesFromHeader() const = 0;
  // The open the host uses for previews and thumbnails.
  virtual std::unique_ptr<ReadImageFileInterface> openForPreview(const FileSpecifier* file) = 0;
  // A new opened file, or null (also for a null specifier).
  virtual std::unique_ptr<ReadImageFileInterface> open(const FileSpecifier* file) = 0;
  // The codec's error code after a failed call; 0 for none.
  virtual std::int32_t lastError() const = 0;
  virtual std::unique_ptr<ReadImageFileInterface> openFromProvider(const FileSpecifierProvider* provider) = 0;
  // Whether the extension (no dot, any case) is one of the format's; false for null.
  virtual bool isExtensionSupported(const char* extension) const = 0;
};

}  // namespace Atil
