// The .sid header: what it holds, how it is written and how it is checked.
// The byte layout is in docs/sid-file-format.md.
#pragma once

#include "sidformat/sid_status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sidformat {

constexpr char kMagic[4] = {'m', 's', 'i', 'd'};
constexpr std::uint16_t kVersion = 1;
constexpr size_t kFixedHeaderBytes = 116;  // everything before the WKT text
constexpr size_t kMinHeaderBytes = kFixedHeaderBytes + 2 + 8;
constexpr size_t kIndexEntryBytes = 24;

enum class Kind : std::uint16_t { Stored = 1, Procedural = 2 };

// Upper-left pixel centre (x, y) and the affine steps, as the file stores them.
struct GeoFields {
  double x = 0, y = 0, xRes = 1, yRes = -1, xRot = 0, yRot = 0;  // in the file's order
};

struct Header {
  Kind kind = Kind::Stored;           // pixels stored in tiles, or computed from a pattern
  std::int32_t width = 0;             // full-resolution pixels across
  std::int32_t height = 0;            // full-resolution pixels down
  std::uint16_t bands = 0;            // band count
  std::uint16_t dataType = 0;         // LTIDataType code
  std::uint32_t tileSize = 0;         // tile side in pixels
  std::uint32_t levelCount = 0;       // pyramid levels
  GeoFields geo;                      // georeference
  std::uint64_t indexOffset = 0;      // stored: where the tile index starts; procedural: 0
  std::uint64_t tileCount = 0;        // stored: index entries; procedural: 0
  std::uint64_t indexChecksum = 0;    // stored: checksum of the whole index; procedural: 0
  std::string wkt;                    // empty: none
  bool hasRange = false;              // a per-band dynamic range follows
  std::vector<double> rangeMin;       // per band when hasRange, as written
  std::vector<double> rangeMax;       // per band when hasRange, as written
  std::string pattern;                // procedural: the pattern's name; stored: empty
};

// One tile index entry.
struct IndexEntry {
  std::uint64_t offset = 0;         // first byte of the compressed tile
  std::uint64_t checksum = 0;       // checksum64 of the compressed bytes
  std::uint32_t compressedSize = 0; // bytes in the file
  std::uint32_t rawSize = 0;        // bytes once decompressed (planar samples)
};

// Checks a header's fields among themselves (not against a file); kOk if sound.
Status validateHeader(const Header& header);

// The header's bytes, ending with its checksum. The header must be valid.
std::vector<std::uint8_t> serializeHeader(const Header& header);

// Checks the first min(fileSize, kFixedHeaderBytes) bytes of a file and gives
// the whole header's size, which is at most fileSize.
Status checkHeaderPrefix(const std::uint8_t* data, size_t available, std::uint64_t fileSize,
                         std::uint32_t* headerSize);

// Parses and validates a whole header of the size checkHeaderPrefix gave.
Status parseHeader(const std::uint8_t* data, size_t size, Header* header);

// For a stored image: whether its index lies inside a file of this size.
Status checkIndexPlacement(const Header& header, std::uint32_t headerSize, std::uint64_t fileSize);

// Index entries to and from bytes.
void serializeIndexEntry(const IndexEntry& entry, std::uint8_t* out);
IndexEntry parseIndexEntry(const std::uint8_t* in);

}  // namespace sidformat
