/*
 * Turns headers and tile index entries into bytes and back, and rejects inconsistent ones. Reading
 * goes in stages: checkHeaderPrefix looks at the fixed part and yields the full size, parseHeader
 * takes that many bytes and verifies the checksum before using a field, and checkIndexPlacement
 * compares the result with the file's size. parseHeader ends with validateHeader, which writers
 * can apply to a header before serializeHeader. The order of puts and gets is the file layout, so
 * both functions must change together.
 */
#include "sidformat/sid_header.h"

#include "sidformat/byte_io.h"
#include "sidformat/checksum.h"
#include "sidformat/image_limits.h"
#include "sidformat/patterns.h"
#include "sidformat/pyramid_layout.h"

#include <cstring>

namespace sidformat {

namespace {

constexpr std::uint32_t kFlagWkt = 1u << 0;
constexpr std::uint32_t kFlagRange = 1u << 1;
// The largest variable parts added up: WKT, two doubles per band, the pattern length and name, and
// the checksum. It bounds the size a file can claim for its header.
constexpr size_t kMaxHeaderBytes =
    kFixedHeaderBytes + kMaxWktBytes + size_t{kMaxBands} * 16 + 2 + kMaxPatternBytes + 8;

}  // namespace

// The order matters: shape and tile size are checked before the level count and layout are
// computed from them, since a tile size of 0 would divide by zero in PyramidLayout.
Status validateHeader(const Header& h) {
  if (h.kind != Kind::Stored && h.kind != Kind::Procedural) return kStsUnknownKind;
  if (Status s = checkImageShape(h.width, h.height, h.bands, h.dataType); s != kOk) return s;
  if (!tileSizeAllowed(h.tileSize, h.bands, h.dataType)) return kStsBadTileLayout;
  if (h.levelCount != static_cast<std::uint32_t>(levelCountFor(h.width, h.height))) return kStsBadTileLayout;
  if (h.wkt.size() > kMaxWktBytes || h.wkt.find('\0') != std::string::npos) return kStsCorruptHeader;
  // Both vectors need one entry per band, because serializeHeader indexes them by band without
  // checking.
  if (h.hasRange && (h.rangeMin.size() != h.bands || h.rangeMax.size() != h.bands)) return kStsCorruptHeader;
  if (!h.hasRange && (!h.rangeMin.empty() || !h.rangeMax.empty())) return kStsCorruptHeader;
  if (h.kind == Kind::Stored) {
    if (!h.pattern.empty()) return kStsCorruptHeader;
    if (h.tileCount != PyramidLayout(h.width, h.height, h.tileSize).tileCount()) return kStsBadTileLayout;
  } else {
    if (h.pattern.size() > kMaxPatternBytes || !patternFromName(h.pattern)) return kStsUnknownPattern;
    // A procedural image has no tile index, so nonzero index fields mean a damaged or wrongly
    // built header.
    if (h.indexOffset != 0 || h.tileCount != 0 || h.indexChecksum != 0) return kStsCorruptHeader;
  }
  return kOk;
}

std::vector<std::uint8_t> serializeHeader(const Header& h) {
  ByteSink sink;
  sink.putBytes(kMagic, 4);
  sink.put(kVersion);
  sink.put(static_cast<std::uint16_t>(h.kind));
  sink.put(std::uint32_t{0});  // header size, filled below
  sink.put(h.width);
  sink.put(h.height);
  sink.put(h.bands);
  sink.put(h.dataType);
  sink.put((h.wkt.empty() ? 0u : kFlagWkt) | (h.hasRange ? kFlagRange : 0u));
  sink.put(h.tileSize);
  sink.put(h.levelCount);
  sink.put(std::uint32_t{0});  // reserved
  for (double v : {h.geo.x, h.geo.y, h.geo.xRes, h.geo.yRes, h.geo.xRot, h.geo.yRot}) sink.put(v);
  sink.put(h.indexOffset);
  sink.put(h.tileCount);
  sink.put(h.indexChecksum);
  sink.put(static_cast<std::uint32_t>(h.wkt.size()));
  sink.putBytes(h.wkt.data(), h.wkt.size());
  // Minimum and maximum alternate band by band, and parseHeader reads them in the same order.
  if (h.hasRange) {
    for (size_t b = 0; b < h.bands; ++b) {
      sink.put(h.rangeMin[b]);
      sink.put(h.rangeMax[b]);
    }
  }
  sink.put(static_cast<std::uint16_t>(h.pattern.size()));
  sink.putBytes(h.pattern.data(), h.pattern.size());
  auto& bytes = sink.bytes();
  // The size counts the 8 checksum bytes that are not yet appended. It is filled in before the
  // checksum is computed, so the checksum covers it.
  storeLE(bytes.data() + 8, static_cast<std::uint32_t>(bytes.size() + 8));
  const std::uint64_t sum = checksum64(bytes.data(), bytes.size());
  sink.put(sum);
  return std::move(sink.bytes());
}

Status checkHeaderPrefix(const std::uint8_t* data, size_t available, std::uint64_t fileSize,
                         std::uint32_t* headerSize) {
  // Magic and version are tested as soon as enough bytes exist, so a short file of another format
  // is reported as bad magic rather than as truncated.
  if (available < 4) return kStsFileTooShort;
  if (std::memcmp(data, kMagic, 4) != 0) return kStsBadMagic;
  if (available < 6) return kStsFileTooShort;
  if (loadLE<std::uint16_t>(data + 4) != kVersion) return kStsUnknownVersion;
  if (available < kFixedHeaderBytes) return kStsTruncatedHeader;
  const std::uint32_t size = loadLE<std::uint32_t>(data + 8);
  // Bounding the size here lets a caller allocate the header buffer before the checksum has been
  // verified.
  if (size < kMinHeaderBytes || size > kMaxHeaderBytes) return kStsCorruptHeader;
  if (size > fileSize) return kStsTruncatedHeader;
  *headerSize = size;
  return kOk;
}

Status parseHeader(const std::uint8_t* data, size_t size, Header* out) {
  // Without this check, size - 8 could wrap around to a huge length.
  if (size < kMinHeaderBytes) return kStsTruncatedHeader;
  if (checksum64(data, size - 8) != loadLE<std::uint64_t>(data + size - 8)) return kStsCorruptHeader;

  ByteSource in(data, size - 8);
  const std::uint8_t* skipped = nullptr;
  std::uint16_t version = 0, kind = 0;
  std::uint32_t headerSize = 0, flags = 0, reserved = 0, wktLength = 0;
  Header h;
  // The results of these fixed-part reads can be ignored: at least 126 - 8 = 118 bytes are
  // available and they use 116.
  in.take(4, &skipped);
  in.get(&version);
  in.get(&kind);
  in.get(&headerSize);
  in.get(&h.width);
  in.get(&h.height);
  in.get(&h.bands);
  in.get(&h.dataType);
  in.get(&flags);
  in.get(&h.tileSize);
  in.get(&h.levelCount);
  in.get(&reserved);
  for (double* v : {&h.geo.x, &h.geo.y, &h.geo.xRes, &h.geo.yRes, &h.geo.xRot, &h.geo.yRot}) in.get(v);
  in.get(&h.indexOffset);
  in.get(&h.tileCount);
  in.get(&h.indexChecksum);
  in.get(&wktLength);
  // Reserved bits and unknown flags are refused, not skipped, because an unknown flag could
  // announce data that this parser would misread.
  if (headerSize != size || reserved != 0 || (flags & ~(kFlagWkt | kFlagRange)) != 0) return kStsCorruptHeader;
  h.kind = static_cast<Kind>(kind);
  if (h.kind != Kind::Stored && h.kind != Kind::Procedural) return kStsUnknownKind;
  // Repeated by validateHeader, but needed here too: the band count sizes the range vectors below,
  // so it must be within its limit first.
  if (Status s = checkImageShape(h.width, h.height, h.bands, h.dataType); s != kOk) return s;

  // The variable part: lengths must agree with the flags and stay inside the header.
  if (((flags & kFlagWkt) != 0) != (wktLength > 0)) return kStsCorruptHeader;
  const std::uint8_t* text = nullptr;
  if (wktLength > kMaxWktBytes || !in.take(wktLength, &text)) return kStsCorruptHeader;
  h.wkt.assign(reinterpret_cast<const char*>(text), wktLength);
  h.hasRange = (flags & kFlagRange) != 0;
  if (h.hasRange) {
    h.rangeMin.resize(h.bands);
    h.rangeMax.resize(h.bands);
    for (size_t b = 0; b < h.bands; ++b) {
      if (!in.get(&h.rangeMin[b]) || !in.get(&h.rangeMax[b])) return kStsCorruptHeader;
    }
  }
  std::uint16_t patternLength = 0;
  if (!in.get(&patternLength) || patternLength > kMaxPatternBytes || !in.take(patternLength, &text)) {
    return kStsCorruptHeader;
  }
  h.pattern.assign(reinterpret_cast<const char*>(text), patternLength);
  // Leftover bytes mean that the lengths and the header size disagree, even when the checksum
  // matches.
  if (in.position() != size - 8) return kStsCorruptHeader;

  // The caller's header is written after this last check, so a failed parse leaves it untouched.
  if (Status s = validateHeader(h); s != kOk) return s;
  *out = std::move(h);
  return kOk;
}

Status checkIndexPlacement(const Header& h, std::uint32_t headerSize, std::uint64_t fileSize) {
  if (h.kind != Kind::Stored) return kOk;
  if (h.indexOffset < headerSize || h.indexOffset > fileSize) return kStsIndexBeyondFile;
  // Dividing the remaining space avoids the overflow that multiplying a huge tileCount could
  // cause. With 100 bytes left, at most 4 entries of 24 bytes fit. The line above ensures that the
  // subtraction cannot wrap.
  if (h.tileCount > (fileSize - h.indexOffset) / kIndexEntryBytes) return kStsIndexBeyondFile;
  return kOk;
}

// Fills exactly kIndexEntryBytes (8 + 8 + 4 + 4) at out, which the caller must provide.
void serializeIndexEntry(const IndexEntry& e, std::uint8_t* out) {
  storeLE(out, e.offset);
  storeLE(out + 8, e.checksum);
  storeLE(out + 16, e.compressedSize);
  storeLE(out + 20, e.rawSize);
}

// Reads 24 bytes without judging them; offsets and sizes still have to be checked before use.
IndexEntry parseIndexEntry(const std::uint8_t* in) {
  IndexEntry e;
  e.offset = loadLE<std::uint64_t>(in);
  e.checksum = loadLE<std::uint64_t>(in + 8);
  e.compressedSize = loadLE<std::uint32_t>(in + 16);
  e.rawSize = loadLE<std::uint32_t>(in + 20);
  return e;
}

}  // namespace sidformat
