/*
 * Decides which image shapes and tile sizes are acceptable, taking sample sizes from the shared
 * type dispatch.
 */
#include "sidformat/image_limits.h"

#include "sidformat/sample_types.h"

namespace sidformat {

std::uint32_t bytesPerSample(int dataType) {
  std::uint32_t bytes = 0;
  // An unknown code never reaches the lambda, so the result stays 0, which checkImageShape uses as
  // its test for a bad type.
  visitSampleType(dataType, [&](auto sample) { bytes = sizeof sample; });
  return bytes;
}

const char* sampleTypeName(int dataType) {
  switch (dataType) {
    case LTI_DATATYPE_UINT8: return "uint8";
    case LTI_DATATYPE_SINT8: return "sint8";
    case LTI_DATATYPE_UINT16: return "uint16";
    case LTI_DATATYPE_SINT16: return "sint16";
    case LTI_DATATYPE_UINT32: return "uint32";
    case LTI_DATATYPE_SINT32: return "sint32";
    case LTI_DATATYPE_FLOAT32: return "float32";
    case LTI_DATATYPE_FLOAT64: return "float64";
    default: return "unknown";
  }
}

Status checkImageShape(std::int64_t width, std::int64_t height, std::int64_t bands, int dataType) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return kStsBadDimensions;
  if (bands < 1 || bands > kMaxBands) return kStsBadBandCount;
  if (bytesPerSample(dataType) == 0) return kStsUnknownSampleType;
  return kOk;
}

// An unknown type counts as 0 bytes and passes here, so the shape must be checked first. A 1024
// tile of four float64 bands is exactly 32 MiB and passes; five bands fail.
bool tileSizeAllowed(std::uint32_t tileSize, std::uint16_t bands, int dataType) {
  if (tileSize < kMinTileSize || tileSize > kMaxTileSize || tileSize % 2 != 0) return false;
  const std::uint64_t bytes = std::uint64_t{tileSize} * tileSize * bands * bytesPerSample(dataType);
  return bytes <= kMaxTileBytes;
}

}  // namespace sidformat
