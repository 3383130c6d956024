// MrSIDImage: the plug-in's one wrapper around an opened .sid file.
//
// It opens the file through the decoder library, records its size, band
// layout, georeference and per-band dynamic range, and decodes any rectangle
// at a magnification into an RGBA buffer (4 bytes a pixel, R G B A, rows top
// down, no padding, allocated with array-new and owned by the receiver).
//
// Every call into the decoder goes through callDecoder (decoder_call.h): a
// fault inside the library fails the open or read it happens in, and the
// image's reader is never entered again (decoderFaultCode), nor, where it
// shares a fault latch (m_fileFault), any reader of the same latch.
//
// Thread safety: an image is opened, read and closed by one thread at a time;
// threads that share one hold m_mutex for the whole of each read.
#pragma once

#include "MrSIDImageReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace LizardTech {
class MrSIDImageReader;
}

// Releases a decoder reader through its own release operation.
struct MrSIDReaderRelease {
  void operator()(LizardTech::MrSIDImageReader* reader) const noexcept;
};
using MrSIDReaderPtr = std::unique_ptr<LizardTech::MrSIDImageReader, MrSIDReaderRelease>;

// The coarsest magnification readRegion decodes at; it uses the powers of two
// from 1 down to this.
inline constexpr double kMinRegionMagnification = 1.0 / 32;

class MrSIDImage {
 public:
  MrSIDImage() = default;
  ~MrSIDImage();
  MrSIDImage(const MrSIDImage&) = delete;
  MrSIDImage& operator=(const MrSIDImage&) = delete;

  // Opens `path`, closing any file opened before. Returns true; every failure
  // is thrown as std::runtime_error with a message, leaving the image closed;
  // a file the decoder refuses is thrown as SidOpenFailure (open_failure.h),
  // which carries the decoder's status.
  bool open(const std::wstring& path);
  // Releases the reader (abandons it after a fault) and clears the
  // metadata; harmless when closed.
  void close();
  bool isOpen() const { return m_reader != nullptr; }
  // The code of the fault that shut this image's reader, or 0. Reads then fail.
  std::uint32_t decoderFaultCode() const noexcept { return m_decoderFault.load(); }

  // Decodes a full-resolution source rectangle at a power-of-two
  // magnification from 1 down to 1/32 (mag <= 0: the largest at which the
  // source fits outWidth x outHeight). Null on failure; throws
  // std::runtime_error when the image is not open. See scene_reading.cpp.
  std::uint8_t* readRegion(int32_t srcCol, int32_t srcRow, int32_t srcW, int32_t srcH, int32_t outWidth,
                           int32_t outHeight, std::uint64_t* outBytes, int32_t* outW, int32_t* outH,
                           std::uint8_t** reuseBuffer, std::uint64_t* reuseCapacity, double mag);
  // Full-width rows at full resolution. Null on failure; throws when not open.
  std::uint8_t* readRows(int32_t startRow, int32_t rowCount, std::uint64_t* outBytes, std::uint8_t** reuseBuffer,
                         std::uint64_t* reuseCapacity);
  // Rows of the image as seen at `mag` (any value in (0, 1]); width or height
  // <= 0 are computed. Null on failure; never throws for a closed image.
  std::uint8_t* readStripAtMag(int32_t startRow, int32_t rowCount, double mag, std::uint64_t* outBytes,
                               std::uint8_t** reuseBuffer, std::uint64_t* reuseCapacity, int32_t widthAtMag,
                               int32_t heightAtMag, int32_t* outW, int32_t* outH);

  std::mutex m_mutex;                  // held by callers that share the image; never taken by the image
  MrSIDReaderPtr m_reader;             // the opened decoder reader; non-null exactly while open
  int32_t m_width = 0;                 // full-resolution width in pixels
  int32_t m_height = 0;                // full-resolution height in pixels
  int32_t m_numBands = 0;              // band count
  int32_t m_bitsPerSample = 0;         // 8 x bytes per sample of the data type
  bool m_georeferenced = false;        // the file carries a geo-transform of its own
  double m_originX = 0;                // geo X of the upper-left pixel
  double m_originY = 0;                // geo Y of the upper-left pixel
  double m_pixelSizeX = 1.0;           // ground length of one step along a row
  double m_pixelSizeY = 1.0;           // ground length of one step down a column; negative for a negative Y resolution
  double m_rotationDeg = 0;            // rotation of the pixel grid in degrees
  double m_xRes = 1.0;                 // geo-transform: geo X step of one column to the right
  double m_yRot = 0;                   // geo-transform: geo Y step of one column to the right
  double m_xRot = 0;                   // geo-transform: geo X step of one row down
  double m_yRes = -1.0;                // geo-transform: geo Y step of one row down
  std::string m_wkt;                   // coordinate-system WKT (georeferenced files only)
  std::vector<double> m_bandMin;       // per-band dynamic-range minimum, or empty
  std::vector<double> m_bandMax;       // per-band dynamic-range maximum, or empty
  int m_dataType = 0;                  // the decoder's sample type code
  double m_minMagnification = 1.0;     // magnification of the coarsest level the file keeps
  std::wstring m_path;                 // the file opened, or being opened
  std::atomic<std::uint32_t> m_decoderFault{0};  // the fault that shut the reader, or 0
  // Shared by readers of one file that decode for one another: the first
  // fault of any shuts them all and alone is reported. Null for a reader on
  // its own; set while no read runs.
  std::shared_ptr<std::atomic<std::uint32_t>> m_fileFault;
};

// Converts decoded band planes to RGBA. bandMin and bandMax are null when the
// image has no dynamic range. Rules in band_conversion.cpp.
void bandsToRgba(const std::uint8_t* const* planes, std::uint16_t numBands, std::uint8_t bytesPerSample,
                 std::uint32_t width, std::uint32_t height, std::uint8_t* rgba, int dataType, const double* bandMin,
                 const double* bandMax);
// The same into rows `rgbaRowBytes` apart (at least width x 4): the rows of
// a larger picture that several decodes fill side by side.
void bandsToRgbaRows(const std::uint8_t* const* planes, std::uint16_t numBands, std::uint8_t bytesPerSample,
                     std::uint32_t width, std::uint32_t height, std::uint8_t* rgba, std::size_t rgbaRowBytes,
                     int dataType, const double* bandMin, const double* bandMax);
