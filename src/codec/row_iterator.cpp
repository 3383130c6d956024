/*
 * Delivers a frame row by row from a cached strip of decoded RGBA rows. A row copy outside the
 * cached range triggers a refill, which picks one of four decode routes from the view flag and the
 * magnification. Two routes let the image object write straight into the strip buffer or fill it
 * through readStripAtMag; the other two assemble a block in a second buffer first, then resample
 * or crop it. Whatever the route, the result is accepted only if it is the strip buffer itself
 * with the expected size. A failed refill marks the strip invalid, and the row is then left
 * unwritten.
 */
#include "codec/row_iterator.h"

#include "codec/rgba_resample.h"
#include "codec/view_resampling.h"
#include "image/level_read.h"
#include "image/mrsid_image.h"

#include "acutads.h"
#include "atil/row_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

// Halving a double is exact here, so comparing with == is reliable: 0.25 matches on the third
// pass, while 0.3 or NaN matches nothing.
bool isRegionMagnification(double mag) {
  for (double m = 1.0; m >= kMinRegionMagnification; m /= 2)
    if (mag == m) return true;
  return false;
}

// Unusable presentation values fall back to the image's own size and magnification 1. The last two
// initialisers read m_mag, the frame size and the view size, so those members must stay declared
// before them.
MrSIDRowIterator::MrSIDRowIterator(const StripSource& source)
    : m_image(source.image),
      m_imageWidth(source.imageWidth),
      m_imageHeight(source.imageHeight),
      m_dispW(source.presentation.dispW > 0 ? source.presentation.dispW : source.imageWidth),
      m_dispH(source.presentation.dispH > 0 ? source.presentation.dispH : source.imageHeight),
      m_mag(source.presentation.mag > 0 && source.presentation.mag <= 1 ? source.presentation.mag : 1.0),
      m_numBands(source.image != nullptr ? source.image->m_numBands : 0),
      m_isView(source.isView),
      m_viewX(source.view.x),
      m_viewY(source.view.y),
      m_viewWidth(source.view.width),
      m_viewHeight(source.view.height),
      // A view at a power of two shown at its own magnification comes out of
      // readRegion at the frame size; any other view would come out at the
      // wrong size and deliver nothing, so it is resampled instead.
      m_resampleView(source.isView && !(isRegionMagnification(m_mag) && source.view.scale == m_mag)),
      m_resampleMag(resampleMagnification(m_mag, m_viewWidth, m_viewHeight, m_dispW, m_dispH)) {}

MrSIDRowIterator::~MrSIDRowIterator() {
  delete[] m_stripBuffer;
  delete[] m_decodeBuffer;
}

std::int32_t MrSIDRowIterator::rowSize() const { return isColour() ? m_dispW * 4 : m_dispW; }

// After the last row this returns false with m_currentRow equal to m_dispH, and copyRow then does
// nothing until a rewind or release.
bool MrSIDRowIterator::advance() {
  ++m_currentRow;
  return m_currentRow < m_dispH;
}

// Keeps both buffers for reuse but forces the next copyRow to decode again.
std::int32_t MrSIDRowIterator::rewind() {
  m_currentRow = 0;
  invalidateStrip();
  return 0;
}

// Nulling the pointers and zeroing the capacities lets the destructor run afterwards, and lets a
// later copyRow start over from row 0 with fresh buffers.
void MrSIDRowIterator::release() {
  delete[] m_stripBuffer;
  m_stripBuffer = nullptr;
  m_stripBufferSize = 0;
  delete[] m_decodeBuffer;
  m_decodeBuffer = nullptr;
  m_decodeBufferSize = 0;
  invalidateStrip();
  m_currentRow = 0;
}

void MrSIDRowIterator::invalidateStrip() {
  m_stripStartRow = -1;
  m_stripRows = 0;
}

void MrSIDRowIterator::copyRow(Atil::RowBuffer* row) {
  if (m_currentRow >= m_dispH || row == nullptr) return;
  // A strip starts at the row asked for, not at a multiple of 256. Read in order, rows 0 to 255
  // share one strip and row 256 triggers the next.
  if (m_stripBuffer == nullptr || m_currentRow < m_stripStartRow || m_currentRow >= m_stripStartRow + m_stripRows)
    fillStrip(m_currentRow);
  // A failed refill ends here with the destination untouched; the next call tries to decode again.
  if (m_stripBuffer == nullptr || m_stripRows <= 0 || m_stripStartRow < 0) return;
  std::uint8_t* dst = row->bytes();
  if (dst == nullptr) return;

  const int32_t rowInStrip = m_currentRow - m_stripStartRow;
  if (rowInStrip < 0 || rowInStrip >= m_stripRows) {
    // The flag is shared by the three copy checks and stays set through rewind and release, so an
    // iterator prints at most one such report rather than one per row.
    if (!m_guardReported) {
      m_guardReported = true;
      acutPrintf(L"\n[MrSID GUARD] rowInStrip out of range: rowInStrip=%d stripRows=%d currentRow=%d stripStartRow=%d",
                 rowInStrip, m_stripRows, m_currentRow, m_stripStartRow);
    }
    return;
  }
  const int32_t required = rowSize();
  if (row->capacity() < required) {
    if (!m_guardReported) {
      m_guardReported = true;
      acutPrintf(L"\n[MrSID GUARD] destination row buffer too small: dstCapacity=%d requiredDstBytes=%d "
                 L"dispWidth=%d numBands=%d",
                 row->capacity(), required, m_dispW, m_numBands);
    }
    return;
  }
  // Strip rows are RGBA even for a grey frame, so the source stride can be four times rowSize().
  const std::uint64_t stride = static_cast<std::uint64_t>(m_dispW) * 4;
  const std::uint64_t offset = static_cast<std::uint64_t>(rowInStrip) * stride;
  // Comparing the space left after offset, instead of offset + stride, avoids an overflowing sum.
  if (m_stripBufferSize == 0 || offset > m_stripBufferSize || m_stripBufferSize - offset < stride) {
    if (!m_guardReported) {
      m_guardReported = true;
      acutPrintf(L"\n[MrSID GUARD] strip source read out of range: srcOffset=%u srcRowStride=%u stripBufferSize=%u "
                 L"rowInStrip=%d stripRows=%d dispWidth=%d",
                 static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(stride),
                 static_cast<std::uint32_t>(m_stripBufferSize), rowInStrip, m_stripRows, m_dispW);
    }
    return;
  }
  const std::uint8_t* src = m_stripBuffer + offset;
  if (isColour()) {
    std::memcpy(dst, src, stride);
  } else {
    for (int32_t x = 0; x < m_dispW; ++x) dst[x] = src[4 * static_cast<size_t>(x)];
  }
}

void MrSIDRowIterator::fillStrip(int32_t row) {
  if (m_dispW <= 0 || m_dispH <= 0 || m_imageWidth <= 0 || m_imageHeight <= 0 || m_image == nullptr) {
    invalidateStrip();
    return;
  }
  // The range is recorded before anything is decoded, so each failure below must invalidate it, or
  // copyRow would serve stale bytes as these rows.
  m_stripStartRow = row;
  // The last strip may be short: a 600-row frame read in order gives strips of 256, 256 and 88
  // rows.
  m_stripRows = std::min(kStripRows, m_dispH - row);
  if (m_stripRows <= 0) {
    invalidateStrip();
    return;
  }
  const int32_t rows = m_stripRows;
  if (static_cast<std::uint64_t>(rows) > std::numeric_limits<std::uint64_t>::max() / (static_cast<std::uint64_t>(m_dispW) * 4)) {
    acutPrintf(L"\n[MrSID GUARD] strip size overflow: dispWidth=%d stripRows=%d", m_dispW, rows);
    invalidateStrip();
    return;
  }

  std::uint64_t bytes = 0;
  int32_t outW = 0, outH = 0;
  std::uint8_t* result = nullptr;
  // An exception from decoding, such as std::bad_alloc from the resampler's tables, becomes an
  // ordinary failed strip and does not reach the host through copyRow.
  try {
    result = decodeStrip(row, rows, bytes, outW, outH);
  } catch (...) {
    result = nullptr;
  }
  if (result == nullptr) {
    invalidateStrip();
    return;
  }
  // copyRow reads from m_stripBuffer alone, so pixels in another buffer cannot be used.
  if (result != m_stripBuffer) {
    acutPrintf(L"\n[MrSID GUARD] decoder returned a buffer not owned by the iterator - strip skipped");
    delete[] result;
    invalidateStrip();
    return;
  }
  if (outW != m_dispW) {
    acutPrintf(L"\n[MrSID GUARD] strip width mismatch: outW=%d dispW=%d outH=%d rows=%d mag=%.6f", outW, m_dispW, outH,
               rows, m_mag);
    invalidateStrip();
    return;
  }
  if (outH != rows) {
    acutPrintf(L"\n[MrSID GUARD] strip row-count mismatch: outH=%d expectedRows=%d startRow=%d dispH=%d", outH, rows,
               row, m_dispH);
    invalidateStrip();
    return;
  }
  const std::uint64_t required = static_cast<std::uint64_t>(m_dispW) * static_cast<std::uint64_t>(rows) * 4;
  // Both figures matter: bytes says how much was produced, m_stripBufferSize how much may be read.
  if (bytes < required || m_stripBufferSize < required) {
    acutPrintf(L"\n[MrSID GUARD] strip smaller than required: produced=%u capacity=%u required=%u dispWidth=%d "
               L"rows=%d mag=%.6f",
               static_cast<std::uint32_t>(bytes), static_cast<std::uint32_t>(m_stripBufferSize),
               static_cast<std::uint32_t>(required), m_dispW, rows, m_mag);
    invalidateStrip();
  }
}

// The order of the tests matters: views are settled first, so the magnification tests below apply
// to whole-image frames only.
std::uint8_t* MrSIDRowIterator::decodeStrip(int32_t row, int32_t rows, std::uint64_t& bytes, int32_t& outW,
                                            int32_t& outH) {
  if (m_isView && m_resampleView) return decodeResampledViewStrip(row, rows, bytes, outW, outH);
  if (m_isView) {
    // Frame rows become source rows relative to the view's top: at magnification 0.5, rows 256 to
    // 511 need source rows 512 to 1023. The end is clipped because the last frame row may stand
    // for less than a full step, as when a 1001-row view is shown as 501 rows.
    const auto first = static_cast<int32_t>(std::lround(row / m_mag));
    const auto end = static_cast<int32_t>(std::min<long>(m_viewHeight, std::lround((row + rows) / m_mag)));
    const int32_t sourceRows = end - first;
    if (sourceRows <= 0) return nullptr;
    return m_image->readRegion(m_viewX, first + m_viewY, m_viewWidth, sourceRows, m_dispW, rows, &bytes, &outW, &outH,
                               &m_stripBuffer, &m_stripBufferSize, m_mag);
  }
  if (m_mag >= 1) {
    // readRows reports no dimensions, so the expected ones are filled in and fillStrip's size
    // check rests on the byte count and the capacity.
    std::uint8_t* result = m_image->readRows(row, rows, &bytes, &m_stripBuffer, &m_stripBufferSize);
    outW = m_dispW;
    outH = rows;
    return result;
  }
  if (m_mag < kCoarsestStripMagnification) return decodeCoarseStrip(row, rows, bytes, outW, outH);
  return m_image->readStripAtMag(row, rows, m_mag, &bytes, &m_stripBuffer, &m_stripBufferSize, m_dispW, m_dispH,
                                 &outW, &outH);
}

// Growing discards the old contents, so call this before writing the strip. The new array is
// obtained before the old one is freed, which leaves buffer and capacity consistent on failure.
bool MrSIDRowIterator::reserveStripBuffer(std::uint64_t bytes) {
  if (m_stripBuffer != nullptr && m_stripBufferSize >= bytes) return true;
  if (bytes > std::numeric_limits<std::size_t>::max()) return false;
  auto* grown = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)];
  if (grown == nullptr) return false;
  delete[] m_stripBuffer;
  m_stripBuffer = grown;
  m_stripBufferSize = bytes;
  return true;
}

// Stacks pieces of decoded rows into one contiguous block. Rows are counted on the decoded grid
// while columns are full-resolution: at mag 0.25, decoded row 10 starts at source row 40. On
// failure m_decodeBuffer may be partly overwritten, so its contents must not be used.
bool MrSIDRowIterator::decodeBlock(std::int64_t col, std::int64_t width, std::int64_t firstRow,
                                   std::int64_t rowCount, double mag, int32_t stripRows, DecodedBlock& block) {
  if (rowCount < 1 || !(mag > 0) || mag > 1) return false;
  const auto unit = static_cast<std::int64_t>(std::llround(1.0 / mag));  // source pixels per decoded pixel
  // The decoder holds each band's samples twice (planes and its window) next
  // to the RGBA pixels: a piece decodes about one strip's pixels, fewer for
  // wide samples.
  const std::int64_t sampleBytes = std::max<std::int64_t>(1, m_image->m_bitsPerSample / 8);
  // Rounded up in units of four bytes: three 8-bit bands give 1, three 16-bit bands give 2 and so
  // halve the piece.
  const std::int64_t expansion = std::max<std::int64_t>(1, (m_numBands * sampleBytes + 3) / 4);
  const auto columns = static_cast<std::int64_t>(std::ceil(static_cast<double>(width) * mag)) + 1;
  const std::int64_t piecePixels = static_cast<std::int64_t>(m_dispW) * stripRows / expansion;
  // For a 1000-pixel frame row, 256 strip rows and expansion 2, the budget is 128000 pixels; 4000
  // source columns at 0.25 count as 1001, giving 127 rows a piece. At least one row is taken, so
  // the loop always moves on.
  const std::int64_t pieceRows = std::max<std::int64_t>(1, piecePixels / columns);

  std::uint64_t rowBytes = 0;
  for (std::int64_t done = 0; done < rowCount; done += pieceRows) {
    const std::int64_t count = std::min(pieceRows, rowCount - done);
    const std::int64_t top = (firstRow + done) * unit;
    const LevelPixels piece = readRegionAtLevel(*m_image, col, top, width, count * unit, mag);
    // A piece at another magnification, height or top row would not join up with its neighbours,
    // so it fails the whole block.
    if (!piece.rgba || piece.mag != mag || piece.height != count || piece.sourceY != top) return false;
    // The first piece fixes the width and left edge, and the buffer is sized for all rows at once.
    // Later pieces must match, since they are copied at the same row stride.
    if (done == 0) {
      block = {piece.width, static_cast<int32_t>(rowCount), piece.sourceX, top};
      rowBytes = static_cast<std::uint64_t>(piece.width) * 4;
      const std::uint64_t needed = rowBytes * static_cast<std::uint64_t>(rowCount);
      if (m_decodeBuffer == nullptr || m_decodeBufferSize < needed) {
        if (needed > std::numeric_limits<std::size_t>::max()) return false;
        auto* grown = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(needed)];
        if (grown == nullptr) return false;
        delete[] m_decodeBuffer;
        m_decodeBuffer = grown;
        m_decodeBufferSize = needed;
      }
    } else if (piece.width != block.width || piece.sourceX != block.sourceX) {
      return false;
    }
    std::memcpy(m_decodeBuffer + static_cast<std::size_t>(done) * rowBytes, piece.rgba.get(),
                static_cast<std::size_t>(count) * rowBytes);
  }
  return true;
}

std::uint8_t* MrSIDRowIterator::decodeResampledViewStrip(int32_t row, int32_t rows, std::uint64_t& bytes,
                                                         int32_t& outW, int32_t& outH) {
  const double m = m_resampleMag;
  const GridSpan tapped = tappedDecodedPixels(row, rows, m_viewY, m_viewHeight, m_dispH, m);
  DecodedBlock block;
  if (tapped.count < 1 || !decodeBlock(m_viewX, m_viewWidth, tapped.first, tapped.count, m, rows, block))
    return nullptr;
  const std::uint64_t needed = static_cast<std::uint64_t>(m_dispW) * static_cast<std::uint64_t>(rows) * 4;
  if (!reserveStripBuffer(needed)) return nullptr;
  // Each frame pixel is placed by the block's true extent, whatever rounding
  // made the block a little larger than the rectangle asked for.
  const AxisMapping columns = frameToBlock(0, m_viewX, m_viewWidth, m_dispW, block.sourceX, m);
  // Counting from row makes the resampler's output row 0 frame row `row`; columns always start at
  // frame column 0.
  const AxisMapping frameRows = frameToBlock(row, m_viewY, m_viewHeight, m_dispH, block.sourceY, m);
  resampleRgba(m_decodeBuffer, block.width, block.height, m_stripBuffer, m_dispW, rows, columns, frameRows);
  bytes = needed;
  outW = m_dispW;
  outH = rows;
  return m_stripBuffer;
}

std::uint8_t* MrSIDRowIterator::decodeCoarseStrip(int32_t row, int32_t rows, std::uint64_t& bytes, int32_t& outW,
                                                  int32_t& outH) {
  // Frame rows are the decoded rows of the pyramid's grid at m_mag.
  DecodedBlock block;
  // The block may be wider than the frame, and the surplus on the right is cropped below. A
  // narrower one is refused because each copy reads a full frame row from it.
  if (!decodeBlock(0, m_imageWidth, row, rows, m_mag, rows, block) || block.width < m_dispW) return nullptr;
  const std::uint64_t stride = static_cast<std::uint64_t>(m_dispW) * 4;
  const std::uint64_t needed = stride * static_cast<std::uint64_t>(rows);
  if (!reserveStripBuffer(needed)) return nullptr;
  const std::uint64_t blockStride = static_cast<std::uint64_t>(block.width) * 4;
  // The two strides differ when the block is wider, so rows are copied one by one.
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(m_stripBuffer + y * stride, m_decodeBuffer + y * blockStride, stride);
  bytes = needed;
  outW = m_dispW;
  outH = rows;
  return m_stripBuffer;
}
