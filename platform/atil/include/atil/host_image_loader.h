// The host's image loading: finds an image file, asks the registered codecs
// to recognise it and reads its first frame row by row into a HostImage.
#pragma once

#include "atil/host_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace atil_host {

// Outcomes of loadHostImage; every failure is non-zero.
enum class LoadStatus : int {
  kOk = 0,
  kFileNotFound = 1,           // no candidate names an existing file
  kFileUnreadable = 2,         // the file exists but cannot be read
  kNotRecognised = 3,          // no codec in use recognises the file
  kOpenFailed = 4,             // the recognising codec did not open it
  kNoFrame = 5,                // the file has no frame 0
  kBadSize = 6,                // zero, negative, unknown or absurdly large frame size
  kUnsupportedDataModel = 7,   // neither 8-bit grey nor 32-bit RGBA colour, or codes that disagree
  kUnsupportedRowOrder = 8,    // the frame serves rows neither top-down nor bottom-up
  kOutOfMemory = 9,            // the host copy (or the row object) could not be allocated
  kNoRowIterator = 10,         // the frame gave no row iterator (also a file failing to decode)
  kRowCountMismatch = 11,      // the iterator's row or column count is not the frame's size
  kRowSizeMismatch = 12,       // the iterator's row size is not the frame's row
  kRowsEnded = 13,             // the iterator stopped before the last row
  kCodecFault = 14,            // a codec threw
};

// The status's enumerator name without its "k", e.g. "NotRecognised".
const char* loadStatusName(LoadStatus status);

// Frames beyond these are refused with kBadSize before anything is allocated.
constexpr std::int32_t kMaxImageSide = 1 << 20;
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 32;

// The number of leading file bytes the codecs are shown as a recognition hint.
constexpr std::size_t kRecognitionHeaderSize = 64;

// Loads the first candidate path that names an existing file (the image's
// active path, then its source path; empty candidates are skipped). Codecs
// in use are asked in registration order and the first one that recognises
// the file reads it; nothing else is tried after a failure. On success `out`
// holds the frame's pixels, top row first; on failure `out` is left as it was.
LoadStatus loadHostImage(const std::vector<std::wstring>& candidatePaths, HostImage& out);

}  // namespace atil_host
