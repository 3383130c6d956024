// MrSIDRowIterator: the host pulls a frame's pixels through it one row at a
// time. It decodes 256 rows at a time into one reused strip buffer and copies
// single rows out of it, checking every strip and every copy against the
// sizes it expects and reporting a mismatch instead of copying out of bounds.
//
// A colour row (three or more bands) is dispW x 4 bytes of RGBA; a grey row
// is dispW bytes, the R byte of each decoded pixel.
//
// Thread safety: driven by one host thread; it reads its file's image, which
// no other thread uses, without a lock.
#pragma once

#include "codec/frame_geometry.h"
#include "codec/view_file.h"

#include "atil/row_iterator.h"

#include <cstdint>

class MrSIDImage;

// What an iterator reads: the frame's image, presentation and view.
struct StripSource {
  MrSIDImage* image;                 // the decoder; not owned
  int32_t imageWidth;                // the image's full-resolution width
  int32_t imageHeight;               // the image's full-resolution height
  FramePresentation presentation;    // dispW, dispH and the decode magnification
  bool isView;                       // the frame shows a view
  ViewFile view;                     // the view, clipped to the image
};

constexpr int32_t kStripRows = 256;

class MrSIDRowIterator : public Atil::RowIteratorInterface {
 public:
  explicit MrSIDRowIterator(const StripSource& source);
  // The host's operations, in its slot order.
  ~MrSIDRowIterator() override;
  std::int32_t rowSize() const override;
  void copyRow(Atil::RowBuffer* row) override;
  bool advance() override;
  std::int32_t rowCount() const override { return m_dispH; }
  std::int32_t columnCount() const override { return m_dispW; }
  std::int32_t rewind() override;
  void release() override;

  // The rows the strip holds now; -1 and 0 when it is invalid.
  int32_t stripStartRow() const { return m_stripStartRow; }
  int32_t stripRowCount() const { return m_stripRows; }
  // Bytes held for decoded blocks before they are resampled or cropped.
  std::uint64_t decodeBufferBytes() const { return m_decodeBufferSize; }

 private:
  bool isColour() const { return m_numBands >= 3; }
  void invalidateStrip();
  void fillStrip(int32_t row);
  // Decodes frame rows [row, row + rows) into the strip buffer; the read's
  // result (null on failure) and its produced size.
  std::uint8_t* decodeStrip(int32_t row, int32_t rows, std::uint64_t& bytes, int32_t& outW, int32_t& outH);
  // A view whose strips readRegion cannot produce at the frame size directly:
  // decoded at a power of two (view_resampling.h) and resampled to the strip.
  std::uint8_t* decodeResampledViewStrip(int32_t row, int32_t rows, std::uint64_t& bytes, int32_t& outW,
                                         int32_t& outH);
  // A whole-image frame coarser than the decoder's own strips serve: the
  // strip's rows decoded at the pyramid's coarse levels.
  std::uint8_t* decodeCoarseStrip(int32_t row, int32_t rows, std::uint64_t& bytes, int32_t& outW, int32_t& outH);

  // Where a block in m_decodeBuffer lies: its size and its first pixel's
  // full-resolution corner.
  struct DecodedBlock {
    int32_t width = 0;         // decoded columns
    int32_t height = 0;        // decoded rows
    std::int64_t sourceX = 0;  // full-resolution column of the first column's left edge
    std::int64_t sourceY = 0;  // full-resolution row of the first row's top edge
  };
  // Decodes the columns [col, col + width) of the decoded rows `rows` (the
  // grid at the power of two `mag`) into m_decodeBuffer, in pieces of about
  // one strip's worth of decoder work each so that no strip holds much more
  // than its own size. False on any failure.
  bool decodeBlock(std::int64_t col, std::int64_t width, std::int64_t firstRow, std::int64_t rowCount, double mag,
                   int32_t stripRows, DecodedBlock& block);
  // Makes the strip buffer hold at least `bytes`; false when it cannot grow.
  bool reserveStripBuffer(std::uint64_t bytes);

  MrSIDImage* m_image;                 // the decoder; not owned
  int32_t m_imageWidth;                // the image's full-resolution width
  int32_t m_imageHeight;               // the image's full-resolution height
  int32_t m_dispW;                     // pixels per delivered row
  int32_t m_dispH;                     // number of rows
  double m_mag;                        // decode magnification, in (0, 1]
  int32_t m_numBands;                  // the image's band count; 0 without an image
  int32_t m_currentRow = 0;            // the row the next copy delivers
  std::uint8_t* m_stripBuffer = nullptr;  // RGBA rows of the strip, array-new, owned; the reads' reuse buffer
  std::uint64_t m_stripBufferSize = 0;    // capacity of m_stripBuffer in bytes
  int32_t m_stripStartRow = -1;        // first frame row in the strip; -1 when invalid
  int32_t m_stripRows = 0;             // rows held; 0 when invalid
  bool m_guardReported = false;        // a row-copy report has been printed
  bool m_isView;                       // the frame shows a view
  int32_t m_viewX, m_viewY;            // the view's corner, full-resolution pixels
  int32_t m_viewWidth, m_viewHeight;   // the view's size, full-resolution pixels
  bool m_resampleView;                 // the view's strips are decoded at m_resampleMag and resampled
  double m_resampleMag;                // the power of two a resampled view's strips decode at
  std::uint8_t* m_decodeBuffer = nullptr;  // decoded rows before resampling or cropping, array-new, owned
  std::uint64_t m_decodeBufferSize = 0;    // capacity of m_decodeBuffer in bytes
};

// True for the magnifications readRegion decodes at exactly: 1, 1/2, ... 1/32.
bool isRegionMagnification(double mag);
