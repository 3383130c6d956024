#include "codec/row_iterator.h"

#include "arx/acut_printf.h"
#include "atil/row_buffer.h"
#include "codec/rgba_resample.h"
#include "image/mrsid_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The coarsest magnification readRegion serves that is not coarser than `mag`.
double finerRegionMagnification(double mag) {
  return std::clamp(std::exp2(std::ceil(std::log2(mag))), kMinRegionMagnification, 1.0);
}

}  // namespace

bool isRegionMagnification(double mag) {
  for (double m = 1.0; m >= kMinRegionMagnification; m /= 2)
    if (mag == m) return true;
  return false;
}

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
      m_resampleView(source.isView && !(isRegionMagnification(m_mag) && source.view.scale == m_mag)) {}

MrSIDRowIterator::~MrSIDRowIterator() {
  delete[] m_stripBuffer;
  delete[] m_decodeBuffer;
}

std::int32_t MrSIDRowIterator::rowSize() const { return isColour() ? m_dispW * 4 : m_dispW; }

bool MrSIDRowIterator::advance() {
  ++m_currentRow;
  return m_currentRow < m_dispH;
}

std::int32_t MrSIDRowIterator::rewind() {
  m_currentRow = 0;
  invalidateStrip();
  return 0;
}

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
  if (m_stripBuffer == nullptr || m_currentRow < m_stripStartRow || m_currentRow >= m_stripStartRow + m_stripRows)
    fillStrip(m_currentRow);
  if (m_stripBuffer == nullptr || m_stripRows <= 0 || m_stripStartRow < 0) return;
  std::uint8_t* dst = row->bytes();
  if (dst == nullptr) return;

  const int32_t rowInStrip = m_currentRow - m_stripStartRow;
  if (rowInStrip < 0 || rowInStrip >= m_stripRows) {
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
  const std::uint64_t stride = static_cast<std::uint64_t>(m_dispW) * 4;
  const std::uint64_t offset = static_cast<std::uint64_t>(rowInStrip) * stride;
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
  m_stripStartRow = row;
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
  try {
    result = decodeStrip(row, rows, bytes, outW, outH);
  } catch (...) {
    result = nullptr;
  }
  if (result == nullptr) {
    invalidateStrip();
    return;
  }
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
  if (bytes < required || m_stripBufferSize < required) {
    acutPrintf(L"\n[MrSID GUARD] strip smaller than required: produced=%u capacity=%u required=%u dispWidth=%d "
               L"rows=%d mag=%.6f",
               static_cast<std::uint32_t>(bytes), static_cast<std::uint32_t>(m_stripBufferSize),
               static_cast<std::uint32_t>(required), m_dispW, rows, m_mag);
    invalidateStrip();
  }
}

std::uint8_t* MrSIDRowIterator::decodeStrip(int32_t row, int32_t rows, std::uint64_t& bytes, int32_t& outW,
                                            int32_t& outH) {
  if (m_isView && m_resampleView) return decodeResampledViewStrip(row, rows, bytes, outW, outH);
  if (m_isView) {
    const auto first = static_cast<int32_t>(std::lround(row / m_mag));
    const auto end = static_cast<int32_t>(std::min<long>(m_viewHeight, std::lround((row + rows) / m_mag)));
    const int32_t sourceRows = end - first;
    if (sourceRows <= 0) return nullptr;
    return m_image->readRegion(m_viewX, first + m_viewY, m_viewWidth, sourceRows, m_dispW, rows, &bytes, &outW, &outH,
                               &m_stripBuffer, &m_stripBufferSize, m_mag);
  }
  if (m_mag >= 1) {
    std::uint8_t* result = m_image->readRows(row, rows, &bytes, &m_stripBuffer, &m_stripBufferSize);
    outW = m_dispW;
    outH = rows;
    return result;
  }
  return m_image->readStripAtMag(row, rows, m_mag, &bytes, &m_stripBuffer, &m_stripBufferSize, m_dispW, m_dispH,
                                 &outW, &outH);
}

std::uint8_t* MrSIDRowIterator::decodeResampledViewStrip(int32_t row, int32_t rows, std::uint64_t& bytes,
                                                         int32_t& outW, int32_t& outH) {
  // Full-resolution view rows behind the strip, with a margin of one decoded
  // row on each side for the bilinear taps.
  const double decodeMag = finerRegionMagnification(m_mag);
  const double rowsPerFrameRow = static_cast<double>(m_viewHeight) / m_dispH;
  const auto margin = static_cast<int32_t>(std::ceil(1.0 / decodeMag));
  const int32_t top = std::max<int32_t>(0, static_cast<int32_t>(std::floor(row * rowsPerFrameRow)) - margin);
  const int32_t bottom =
      std::min<int32_t>(m_viewHeight, static_cast<int32_t>(std::ceil((row + rows) * rowsPerFrameRow)) + margin);
  if (bottom <= top) return nullptr;

  std::uint64_t decodedBytes = 0;
  int32_t decodedW = 0, decodedH = 0;
  const std::uint8_t* decoded =
      m_image->readRegion(m_viewX, m_viewY + top, m_viewWidth, bottom - top, m_dispW, rows, &decodedBytes, &decodedW,
                          &decodedH, &m_decodeBuffer, &m_decodeBufferSize, decodeMag);
  if (decoded == nullptr) return nullptr;
  const auto expectedW = std::max<int32_t>(1, static_cast<int32_t>(std::lround(m_viewWidth * decodeMag)));
  const auto expectedH = std::max<int32_t>(1, static_cast<int32_t>(std::lround((bottom - top) * decodeMag)));
  if (decodedW != expectedW || decodedH != expectedH ||
      decodedBytes < static_cast<std::uint64_t>(decodedW) * static_cast<std::uint64_t>(decodedH) * 4) {
    acutPrintf(L"\n[MrSID GUARD] strip width mismatch: outW=%d dispW=%d outH=%d rows=%d mag=%.6f", decodedW,
               expectedW, decodedH, expectedH, decodeMag);
    return nullptr;
  }

  const std::uint64_t needed = static_cast<std::uint64_t>(m_dispW) * static_cast<std::uint64_t>(rows) * 4;
  if (m_stripBuffer == nullptr || m_stripBufferSize < needed) {
    auto* grown = new (std::nothrow) std::uint8_t[needed];
    if (grown == nullptr) return nullptr;
    delete[] m_stripBuffer;
    m_stripBuffer = grown;
    m_stripBufferSize = needed;
  }
  const AxisMapping columns{static_cast<double>(decodedW) / m_dispW, 0.0};
  const double decodedRowsPerViewRow = static_cast<double>(decodedH) / (bottom - top);
  const AxisMapping frameRows{rowsPerFrameRow * decodedRowsPerViewRow,
                              (row * rowsPerFrameRow - top) * decodedRowsPerViewRow};
  resampleRgba(decoded, decodedW, decodedH, m_stripBuffer, m_dispW, rows, columns, frameRows);
  bytes = needed;
  outW = m_dispW;
  outH = rows;
  return m_stripBuffer;
}
