// One .sid or .sidv file opened by the codec, and its single frame.
//
// The host owns both once they are handed out and destroys them through their
// virtual destructors; a frame points into its file, which the host keeps
// alive while the frame and its row iterators exist.
//
// Thread safety: each object is used by one host thread at a time; the file
// owns its image alone, so no lock is taken.
#pragma once

#include "codec/frame_geometry.h"
#include "codec/view_file.h"
#include "image/mrsid_image.h"

#include "atil/read_image_file.h"

class MrSIDFormatCodec;

class MrSIDReadImageFile : public Atil::ReadImageFileInterface {
 public:
  // Opens the file the specifier names (for a view, the .sid file it names).
  // Never throws for a file that does not open: isOpened() tells.
  MrSIDReadImageFile(const Atil::FileSpecifier& file, MrSIDFormatCodec* codec);
  ~MrSIDReadImageFile() override;

  // The host's operations, in its slot order.
  Atil::ImageFormatCodec* codec() const override;
  const Atil::FileSpecifier& fileSpecifier() const override { return m_file; }
  std::int32_t frameCount() const override { return 1; }
  Atil::FileSpecifier& copyFileSpecifier(Atil::FileSpecifier& out) const override;
  std::int32_t openMode() const override { return Atil::kOpenForReading; }
  std::unique_ptr<Atil::ReadImageFileFrameInterface> frame(std::int32_t index) override;

  bool isOpened() const { return m_opened; }
  bool isView() const { return m_isView; }
  const ViewFile& view() const { return m_view; }
  MrSIDImage& image() { return m_image; }

 private:
  Atil::FileSpecifier m_file;   // the file as the host named it
  MrSIDFormatCodec* m_codec;    // the codec that opened it; not owned
  MrSIDImage m_image;           // the decoder of the .sid file
  bool m_opened = false;        // the image is open and, for a view, the view lies on it
  bool m_isView = false;        // the host's file was an acceptable view file
  ViewFile m_view;              // the view; width and height clipped to the image once open
};

class MrSIDReadImageFileFrame : public Atil::ReadImageFileFrameInterface {
 public:
  explicit MrSIDReadImageFileFrame(MrSIDReadImageFile& file);

  // The host's operations, in its slot order. Grey: fewer than three bands.
  ~MrSIDReadImageFileFrame() override = default;
  bool supportsRowOrder(std::int32_t rowOrder) const override { return rowOrder == Atil::kRowOrderTopDown; }
  std::int32_t frameIndex() const override { return 0; }
  void sizeAndStatus(std::int32_t& height, std::int32_t& width, std::int32_t& status) const override;
  void size(std::int32_t& height, std::int32_t& width) const override;
  std::int32_t dataModelKind() const override { return isGrey() ? Atil::kDataModelGrey : Atil::kDataModelRgba; }
  std::int32_t colorChannelCount() const override { return isGrey() ? Atil::kChannelsGrey : Atil::kChannelsColour; }
  std::int32_t bitsPerPixel() const override { return isGrey() ? 8 : 32; }
  std::int32_t resolutionUnit() const override { return Atil::kResolutionNone; }
  std::int32_t horizontalResolution() const override { return 0; }
  std::int32_t verticalResolution() const override { return 0; }
  std::int32_t paletteEntryCount() const override { return 0; }
  std::int32_t metadataCount() const override { return 0; }
  void discardCachedData() override {}
  std::unique_ptr<Atil::RowIteratorInterface> rowIterator() override;
  bool isTiled() const override { return false; }
  std::int32_t tileWidth() const override { return 0; }
  std::int32_t tileHeight() const override { return 0; }
  std::int32_t tileCount() const override { return 0; }

  const FramePresentation& presentation() const { return m_presentation; }

 private:
  bool isGrey() const { return m_image->m_numBands < 3; }

  [[maybe_unused]] MrSIDReadImageFile* m_file;  // the owner; not owned
  MrSIDImage* m_image;                  // the file's decoder; not owned
  int32_t m_imageWidth;                 // the image's full-resolution width
  int32_t m_imageHeight;                // the image's full-resolution height
  FramePresentation m_presentation;     // dispW, dispH and the decode magnification
  bool m_isView;                        // the frame shows a view
  ViewFile m_view;                      // the view's rectangle, in full-resolution pixels
};
