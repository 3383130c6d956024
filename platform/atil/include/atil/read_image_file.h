// An opened image file and its frames, as a codec hands them to the host.
// The host owns every file, frame and row iterator it is given and destroys
// it through its virtual destructor; it keeps a file alive while the file's
// frames and iterators exist.
#pragma once

#include "atil/file_specifier.h"
#include "atil/row_iterator.h"

#include <cstdint>
#include <memory>

namespace Atil {

class ImageFormatCodec;
class ReadImageFileFrameInterface;

// The first data-model code of a frame: how its pixels are laid out.
enum DataModelKind : std::int32_t {
  kDataModelRgba = 1,  // 32-bit colour, R, G, B, A
  kDataModelBgra = 2,  // 32-bit colour, B, G, R, A (the host's loader does not read it)
  kDataModelGrey = 3,  // 8-bit grey
};
// The second data-model code: colour channels, alpha not counted.
enum ColorChannels : std::int32_t {
  kChannelsGrey = 1,
  kChannelsColour = 3,
};
// The bit of a data-model kind in a codec's data-model masks.
constexpr std::int32_t dataModelBit(std::int32_t kind) { return 1 << (kind - 1); }

// Row orders a frame may support for its row iterator.
enum RowOrder : std::int32_t {
  kRowOrderTopDown = 0,
  kRowOrderBottomUp = 1,
};

// Units of a frame's resolution.
enum ResolutionUnit : std::int32_t {
  kResolutionPerInch = 1,
  kResolutionPerMetre = 2,
  kResolutionNone = 3,  // the file does not say
};

// The third output of the frame's sizeAndStatus.
constexpr std::int32_t kSizeKnown = 1;

// The host's file open modes.
constexpr std::int32_t kOpenForReading = 1;

// Thread-safety: driven by one host thread at a time.
class ReadImageFileInterface {
 public:
  // The operations in the host's slot order.
  virtual ~ReadImageFileInterface();
  // The codec that opened the file.
  virtual ImageFormatCodec* codec() const = 0;
  virtual const FileSpecifier& fileSpecifier() const = 0;
  virtual std::int32_t frameCount() const = 0;
  // Copies the file's specifier into `out` and returns `out`.
  virtual FileSpecifier& copyFileSpecifier(FileSpecifier& out) const = 0;
  // How the file was opened: kOpenForReading.
  virtual std::int32_t openMode() const = 0;
  // A new frame, or null for an index the file does not have.
  virtual std::unique_ptr<ReadImageFileFrameInterface> frame(std::int32_t index) = 0;

  ReadImageFileInterface(const ReadImageFileInterface&) = delete;
  ReadImageFileInterface& operator=(const ReadImageFileInterface&) = delete;

 protected:
  // Counts the live files, for the host's leak checks.
  ReadImageFileInterface();
};

// Thread-safety: driven by one host thread at a time.
class ReadImageFileFrameInterface {
 public:
  // The operations in the host's slot order.
  virtual ~ReadImageFileFrameInterface();
  virtual bool supportsRowOrder(std::int32_t rowOrder) const = 0;
  // The frame's index in its file.
  virtual std::int32_t frameIndex() const = 0;
  // As size, and writes kSizeKnown into `status` when the size is final.
  virtual void sizeAndStatus(std::int32_t& height, std::int32_t& width, std::int32_t& status) const = 0;
  // Height first, then width, in pixels.
  virtual void size(std::int32_t& height, std::int32_t& width) const = 0;
  virtual std::int32_t dataModelKind() const = 0;
  virtual std::int32_t colorChannelCount() const = 0;
  virtual std::int32_t bitsPerPixel() const = 0;
  virtual std::int32_t resolutionUnit() const = 0;
  virtual std::int32_t horizontalResolution() const = 0;
  virtual std::int32_t verticalResolution() const = 0;
  virtual std::int32_t paletteEntryCount() const = 0;
  virtual std::int32_t metadataCount() const = 0;
  // Drops whatever the frame caches; the next read gets it again.
  virtual void discardCachedData() = 0;
  // A new iterator over the frame's rows, or null when it cannot be made.
  virtual std::unique_ptr<RowIteratorInterface> rowIterator() = 0;
  virtual bool isTiled() const = 0;
  virtual std::int32_t tileWidth() const = 0;
  virtual std::int32_t tileHeight() const = 0;
  virtual std::int32_t tileCount() const = 0;

  ReadImageFileFrameInterface(const ReadImageFileFrameInterface&) = delete;
  ReadImageFileFrameInterface& operator=(const ReadImageFileFrameInterface&) = delete;

 protected:
  // Counts the live frames, for the host's leak checks.
  ReadImageFileFrameInterface();
};

}  // namespace Atil
