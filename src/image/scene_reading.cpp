// The three reads of MrSIDImage. Each decodes a scene through the decoder
// straight at the wanted magnification into band planes, then converts the
// planes to RGBA in the result buffer.
//
// Reuse buffer: a read given both halves of the caller's (buffer, capacity)
// pair decodes into that buffer when it is large enough; otherwise it
// allocates, and with a pair it frees the old buffer and hands the new one
// over to the pair. A failure after that point frees the result unless the
// pair holds it, so the caller's buffer always stays valid.
#include "image/decoder_call.h"
#include "image/mrsid_image.h"
#include "image/scene_decode.h"

#include "acutads.h"
#include "lti_pixel.h"
#include "lti_sceneBuffer.h"
#include "lti_types.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

using namespace LizardTech;

namespace {

// Half a pair counts as none: with only one of the two pointers given, the result is a fresh array
// that the caller must free.
bool hasPair(std::uint8_t** reuseBuffer, std::uint64_t* reuseCapacity) {
  return reuseBuffer != nullptr && reuseCapacity != nullptr;
}

// The result array for `bytes` bytes under the reuse-buffer rule; null when it cannot be had.
std::uint8_t* obtainResult(std::uint64_t bytes, std::uint8_t** reuseBuffer, std::uint64_t* reuseCapacity) {
  const bool pair = hasPair(reuseBuffer, reuseCapacity);
  // A larger buffer is kept with its capacity unchanged, so the capacity can exceed the size of
  // the picture in it; only outBytes tells how much of it this read fills.
  if (pair && *reuseBuffer != nullptr && *reuseCapacity >= bytes) return *reuseBuffer;
  if (bytes > std::numeric_limits<std::size_t>::max()) return nullptr;
  auto* fresh = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)];
  if (fresh == nullptr) return nullptr;
  if (pair) {
    // The old buffer goes only once its replacement exists, so a failed allocation leaves the pair
    // as it was. Nothing is copied over, and any other pointer to the old buffer dangles from
    // here. An empty pair (null buffer) works too, since deleting null does nothing.
    delete[] *reuseBuffer;
    *reuseBuffer = fresh;
    *reuseCapacity = bytes;
  }
  return fresh;
}

// Frees a result after a failure, unless it is the buffer the caller's pair holds.
void discardResult(std::uint8_t* result, std::uint8_t** reuseBuffer, std::uint64_t* reuseCapacity) {
  // With a pair, obtainResult has always returned the buffer the pair now holds, so freeing it
  // here would leave the caller with a dangling pointer. Only results of reads without a pair are
  // deleted.
  if (hasPair(reuseBuffer, reuseCapacity) && *reuseBuffer == result) return;
  delete[] result;
}

// One decoded plane per band, freed on every path.
class BandPlanes {
 public:
  // False when a plane cannot be allocated. Only the small pointer arrays may throw.
  bool allocate(int32_t numBands, std::uint64_t planeBytes) {
    if (planeBytes > std::numeric_limits<std::size_t>::max()) return false;
    m_planes.reserve(static_cast<std::size_t>(numBands));
    m_pointers.reserve(static_cast<std::size_t>(numBands));
    for (int32_t band = 0; band < numBands; ++band) {
      std::unique_ptr<std::uint8_t[]> plane(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(planeBytes)]);
      if (!plane) return false;
      // The raw pointer is taken before the move, which leaves `plane` null. Both vectors thus
      // keep the same band order, and the pointers stay valid as long as this object lives.
      m_pointers.push_back(plane.get());
      m_planes.push_back(std::move(plane));
    }
    return true;
  }
  void** pointers() { return reinterpret_cast<void**>(m_pointers.data()); }
  const std::uint8_t* const* planes() const { return m_pointers.data(); }

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> m_planes;  // owned planes, one per band
  std::vector<std::uint8_t*> m_pointers;                  // the same planes, as the decoder takes them
};

// Buffer, decode and conversion shared by the reads after their own checks.
std::uint8_t* decodeToResult(MrSIDImage& image, const LTIScene& scene, int32_t cols, int32_t rows,
                             std::uint64_t bytes, std::uint8_t** reuseBuffer, std::uint64_t* reuseCapacity) {
  std::uint8_t* result = obtainResult(bytes, reuseBuffer, reuseCapacity);
  if (result == nullptr) return nullptr;
  if (!decodeScene(image, scene, cols, rows, result)) {
    discardResult(result, reuseBuffer, reuseCapacity);
    return nullptr;
  }
  return result;
}

// The power of two from 1 down to 1/32 that serves `mag`, never finer than asked.
double snapMagnification(double mag) {
  // Example: 0.3 has a log2 of about -1.74, floored to -2, which gives 0.25. A value of 0.01 is
  // first raised to 1/32, and 3.0 is lowered to 1. The last max keeps the result at 1/32 or above
  // should the logarithm round down.
  double m = std::min(std::max(mag, kMinRegionMagnification), 1.0);
  m = std::exp2(std::floor(std::log2(m)));
  return std::max(m, kMinRegionMagnification);
}

}  // namespace

// Needs an open image, since the reader is dereferenced unchecked, and takes no lock itself.
// `rgba` is written only by the final conversion, so a failed decode leaves its earlier contents
// untouched.
bool decodeScene(MrSIDImage& image, const LTIScene& scene, int32_t cols, int32_t rows, std::uint8_t* rgba,
                 std::size_t rgbaRowBytes) {
  if (decoderFaulted(image)) return false;
  MrSIDImageReader& reader = *image.m_reader;
  const int32_t bytesPerSample = image.m_bitsPerSample / 8;
  const std::uint64_t planeBytes =
      static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(bytesPerSample);
  // The conversion takes the sample size as a std::uint8_t, so a value above 255 would be cut
  // short there.
  if (bytesPerSample < 1 || bytesPerSample > 255) return false;

  BandPlanes planes;
  if (!planes.allocate(image.m_numBands, planeBytes)) return false;

  LTIPixel pixel;
  if (!callDecoder(image, [&] { pixel = reader.getPixelProps(); })) return false;
  // The scene buffer is given the plane pointers, so `planes` is declared first and outlives it.
  LTISceneBuffer buffer(pixel, static_cast<lt_uint32>(cols), static_cast<lt_uint32>(rows), planes.pointers());
  LT_STATUS status = LT_STS_Success;
  // Two failures are told apart here: callDecoder returns false when the call itself did not
  // complete, while `status` carries a refusal the decoder reported normally.
  if (!callDecoder(image, [&] { status = reader.read(scene, buffer); })) return false;
  if (status != LT_STS_Success) return false;

  const bool ranged = !image.m_bandMin.empty() && !image.m_bandMax.empty();
  bandsToRgbaRows(planes.planes(), static_cast<std::uint16_t>(image.m_numBands),
                  static_cast<std::uint8_t>(bytesPerSample), static_cast<std::uint32_t>(cols),
                  static_cast<std::uint32_t>(rows), rgba,
                  rgbaRowBytes != 0 ? rgbaRowBytes : static_cast<std::size_t>(cols) * 4, image.m_dataType,
                  ranged ? image.m_bandMin.data() : nullptr, ranged ? image.m_bandMax.data() : nullptr);
  return true;
}

// The rectangle is clipped to the image, a magnification is chosen, and the scene is then decoded
// at the resulting size. outWidth and outHeight must be at least 1 but otherwise count only when
// `mag` is not positive; the picture's real size is what outW and outH receive.
std::uint8_t* MrSIDImage::readRegion(int32_t srcCol, int32_t srcRow, int32_t srcW, int32_t srcH, int32_t outWidth,
                                     int32_t outHeight, std::uint64_t* outBytes, int32_t* outW, int32_t* outH,
                                     std::uint8_t** reuseBuffer, std::uint64_t* reuseCapacity, double mag) {
  if (!m_reader) throw std::runtime_error("MrSID image not open");
  if (outWidth < 1 || outHeight < 1) {
    acutPrintf(L"\n[MrSID POST-READ FAILURE 01] outWidth=%d outHeight=%d", outWidth, outHeight);
    return nullptr;
  }
  if (srcW < 1 || srcH < 1) {
    acutPrintf(L"\n[MrSID POST-READ FAILURE 02] srcColsRequested=%d srcRowsRequested=%d", srcW, srcH);
    return nullptr;
  }
  srcCol = std::max(srcCol, 0);
  srcRow = std::max(srcRow, 0);
  if (srcCol >= m_width || srcRow >= m_height) {
    acutPrintf(L"\n[MrSID POST-READ FAILURE 03] srcStartCol=%d srcStartRow=%d >= m_width=%d m_height=%d", srcCol,
               srcRow, m_width, m_height);
    return nullptr;
  }
  // Both results are at least 1, because the start lies inside the image. In an image 1000 wide, a
  // request for 200 columns from column 900 yields 100.
  const int32_t width = std::min(srcW, m_width - srcCol);
  const int32_t height = std::min(srcH, m_height - srcRow);

  // Written as a negation so that NaN also takes this path. Fitting 2000 x 1000 source pixels into
  // 500 x 500 gives min(0.25, 0.5) = 0.25.
  if (!(mag > 0)) {
    mag = std::min(static_cast<double>(outWidth) / width, static_cast<double>(outHeight) / height);
    if (!(mag > 0)) {
      acutPrintf(L"\n[MrSID POST-READ FAILURE 04] mag=%.6f <= 0", mag);
      return nullptr;
    }
  }
  // Snapping goes down, except that nothing goes below 1/32: 64000 columns asked to fit 500 are
  // decoded 2000 wide.
  const double m = snapMagnification(mag);
  // A thin rectangle still gets one pixel: 10 columns at 1/32 round to 0 and are raised to 1.
  const int32_t resultW = std::max<int32_t>(1, static_cast<int32_t>(std::lround(width * m)));
  const int32_t resultH = std::max<int32_t>(1, static_cast<int32_t>(std::lround(height * m)));

  // The sums are formed in 64 bits so that a start plus a length cannot overflow.
  const bool valid = width > 0 && height > 0 && resultW > 0 && resultH > 0 && std::isfinite(m) && m > 0 && m <= 1 &&
                     static_cast<int64_t>(srcCol) + width <= m_width && static_cast<int64_t>(srcRow) + height <= m_height;
  if (!valid) {
    acutPrintf(L"\n[MrSID POST-READ FAILURE 05] pre-alloc validation failed: srcCol=%d srcRow=%d srcW=%d srcH=%d "
               L"outW=%d outH=%d mag=%f native=%dx%d",
               srcCol, srcRow, width, height, resultW, resultH, m, m_width, m_height);
    return nullptr;
  }
  const std::uint64_t pixels = static_cast<std::uint64_t>(resultW) * static_cast<std::uint64_t>(resultH);
  if (pixels > std::numeric_limits<std::uint64_t>::max() / 4) {
    acutPrintf(L"\n[MrSID POST-READ FAILURE 06] outW*outH*4 would overflow: outW=%u outH=%u",
               static_cast<unsigned>(resultW), static_cast<unsigned>(resultH));
    return nullptr;
  }
  const std::uint64_t bytes = pixels * 4;
  *outBytes = bytes;
  // The sizes are stored before the buffer is obtained and remain after a later failure, so the
  // null return is the sign of failure.
  if (outW != nullptr) *outW = resultW;
  if (outH != nullptr) *outH = resultH;

  std::uint8_t* result = obtainResult(bytes, reuseBuffer, reuseCapacity);
  if (result == nullptr) {
    acutPrintf(L"\n[MrSID POST-READ FAILURE 08] new rgbaBuffer alloc failed for %u bytes",
               static_cast<std::uint32_t>(bytes));
    return nullptr;
  }
  // The scene's origin is in pixels of the magnified image, not of the source: column 1000 at 0.25
  // becomes 250. It may be fractional, while the size is whole result pixels.
  const LTIScene scene(srcCol * m, srcRow * m, resultW, resultH, m);
  if (!decodeScene(*this, scene, resultW, resultH, result)) {
    discardResult(result, reuseBuffer, reuseCapacity);
    return nullptr;
  }
  return result;
}

std::uint8_t* MrSIDImage::readRows(int32_t startRow, int32_t rowCount, std::uint64_t* outBytes,
                                   std::uint8_t** reuseBuffer, std::uint64_t* reuseCapacity) {
  if (!m_reader) throw std::runtime_error("MrSID image not open");
  // Rows past the bottom are cut off: 64 rows from row 990 of 1000 become 10. A start at or below
  // the bottom edge gives zero or less and returns null. The subtraction is done in 64 bits to
  // avoid overflow.
  const int32_t rows = static_cast<int32_t>(std::min<int64_t>(rowCount, static_cast<int64_t>(m_height) - startRow));
  if (rows <= 0) return nullptr;
  const std::uint64_t bytes = static_cast<std::uint64_t>(m_width) * static_cast<std::uint64_t>(rows) * 4;
  *outBytes = bytes;
  const LTIScene scene(0, startRow, m_width, rows, 1.0);
  return decodeToResult(*this, scene, m_width, rows, bytes, reuseBuffer, reuseCapacity);
}

// Unlike readRegion, this uses `mag` as given, without snapping, and startRow counts rows of the
// magnified image. The outputs are zeroed first, so every failure reports zero sizes.
std::uint8_t* MrSIDImage::readStripAtMag(int32_t startRow, int32_t rowCount, double mag, std::uint64_t* outBytes,
                                         std::uint8_t** reuseBuffer, std::uint64_t* reuseCapacity,
                                         int32_t widthAtMag, int32_t heightAtMag, int32_t* outW, int32_t* outH) {
  *outBytes = 0;
  if (outW != nullptr) *outW = 0;
  if (outH != nullptr) *outH = 0;
  if (!m_reader || !(mag > 0 && mag <= 1)) return nullptr;

  // Computed sizes are truncated, not rounded as in readRegion: 1001 columns at 0.5 give 500. A
  // caller that derives the size differently passes its own, so that its strips agree with its
  // layout.
  const int32_t width = widthAtMag > 0 ? widthAtMag : static_cast<int32_t>(m_width * mag);
  const int32_t height = heightAtMag > 0 ? heightAtMag : static_cast<int32_t>(m_height * mag);
  if (width < 1 || height < 1 || startRow < 0 || startRow >= height) return nullptr;
  const int32_t rows = std::min(rowCount, height - startRow);
  if (rows <= 0) return nullptr;
  // Dividing the limit tests the product without forming it; width is at least 1 here, so the
  // divisor is not zero.
  if (static_cast<std::uint64_t>(rows) > std::numeric_limits<std::uint64_t>::max() / (static_cast<std::uint64_t>(width) * 4)) {
    acutPrintf(L"\n[MrSID GUARD] StripAtMag size overflow: outW=%d outH=%d", width, rows);
    return nullptr;
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows) * 4;
  *outBytes = bytes;
  const LTIScene scene(0, startRow, width, rows, mag);
  std::uint8_t* result = decodeToResult(*this, scene, width, rows, bytes, reuseBuffer, reuseCapacity);
  if (result == nullptr) {
    *outBytes = 0;
    return nullptr;
  }
  if (outW != nullptr) *outW = width;
  // This is the number of rows delivered, which is below rowCount for a strip cut off at the
  // bottom.
  if (outH != nullptr) *outH = rows;
  return result;
}
