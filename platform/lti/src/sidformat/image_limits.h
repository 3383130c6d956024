// The limits every .sid file obeys, checked by the writer before it writes and
// by the decoder before it allocates anything.
#pragma once

#include "sidformat/sid_status.h"

#include <cstdint>

namespace sidformat {

constexpr std::int32_t kMaxSide = 400000;            // width and height, both kinds
constexpr std::uint16_t kMaxBands = 64;              // band count
constexpr std::int32_t kCoarsestMaxSide = 256;       // the coarsest level's longer side is at most this
constexpr std::uint32_t kDefaultTileSize = 256;      // what the writer uses
constexpr std::uint32_t kMinTileSize = 16;           // smallest tile side a file may declare
constexpr std::uint32_t kMaxTileSize = 1024;         // largest tile side a file may declare
constexpr std::uint64_t kMaxTileBytes = 32ull << 20; // decompressed bytes of one tile, all bands
constexpr std::uint32_t kMaxWktBytes = 1u << 20;     // WKT text length
constexpr std::uint16_t kMaxPatternBytes = 64;       // pattern name length

// The first failing check of an image's size, bands and sample type, or kOk.
Status checkImageShape(std::int64_t width, std::int64_t height, std::int64_t bands, int dataType);

// Whether a tile side suits an image of this band count and sample type.
bool tileSizeAllowed(std::uint32_t tileSize, std::uint16_t bands, int dataType);

}  // namespace sidformat
