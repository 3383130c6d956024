// Damaged and hostile files: every fault gives its own non-zero status at
// open or at read, never a crash and never a huge allocation.
#include "lti_test_support.h"
#include "sidformat/byte_io.h"
#include "sidformat/checksum.h"
#include "sidformat/sid_header.h"
#include "sidformat/sid_status.h"

#include <zstd.h>

#include <functional>
#include <vector>

namespace ltitest {
namespace {

using namespace sidformat;

// A .sid file in memory with its header and index parsed, for editing and resealing.
struct SidBytes {
  std::vector<std::uint8_t> bytes;  // the whole file
  Header header;                    // parsed header
  std::uint32_t headerSize = 0;     // its size in bytes
  std::vector<IndexEntry> index;    // parsed index (stored images)

  // Uses EXPECT because ASSERT cannot appear in a function that returns a value. The index loop
  // relies on the header having parsed; a procedural file has no tiles, so its index stays empty.
  static SidBytes load(const std::string& path) {
    SidBytes f;
    f.bytes = readFile(path);
    // The fixed part of the header and the file size are enough to learn the full header size,
    // which parseHeader then needs.
    EXPECT_EQ(checkHeaderPrefix(f.bytes.data(), kFixedHeaderBytes, f.bytes.size(), &f.headerSize), kOk);
    EXPECT_EQ(parseHeader(f.bytes.data(), f.headerSize, &f.header), kOk);
    for (std::uint64_t i = 0; i < f.header.tileCount; ++i) {
      f.index.push_back(parseIndexEntry(f.bytes.data() + f.header.indexOffset + i * kIndexEntryBytes));
    }
    return f;
  }
  // Writes the index and header back (header checksum and index checksum recomputed).
  void seal() {
    // An index moved outside the file is left unwritten (and its checksum as it was).
    const bool fits = header.indexOffset <= bytes.size() &&
                      index.size() * kIndexEntryBytes <= bytes.size() - header.indexOffset;
    // A procedural file has no index to write. The bounds test above subtracts only after checking
    // the offset, so a huge offset cannot wrap around and let the loop write outside the buffer.
    if (header.kind == Kind::Stored && fits) {
      for (size_t i = 0; i < index.size(); ++i) {
        serializeIndexEntry(index[i], bytes.data() + header.indexOffset + i * kIndexEntryBytes);
      }
      // Must come before the header is serialized, because the header carries this checksum and is
      // itself covered by its own.
      header.indexChecksum = checksum64(bytes.data() + header.indexOffset, index.size() * kIndexEntryBytes);
    }
    const auto h = serializeHeader(header);
    // Swaps the old header for the new one. Offsets are not adjusted, so a header of another
    // length would shift the tiles and index away from where the header and entries say they are.
    bytes.erase(bytes.begin(), bytes.begin() + headerSize);
    bytes.insert(bytes.begin(), h.begin(), h.end());
    // Kept in step so that a further seal() erases the right number of bytes.
    headerSize = static_cast<std::uint32_t>(h.size());
  }
};

class BadFiles : public ::testing::Test {
 protected:
  // The stored file is 300 x 270 with one 8-bit band, which makes four full-size tiles and one
  // half-size tile. The procedural file is 1000 x 1000 and reuses the same spec, WKT included.
  void SetUp() override {
    sidfile::ImageSpec spec;
    spec.wkt = "LOCAL_CS[\"bad file test\"]";
    writeRaster(dir.file("stored.sid"), sampleRaster(300, 270, 1, LTI_DATATYPE_UINT8),
                LTI_DATATYPE_UINT8, spec);
    spec.width = spec.height = 1000;
    std::string error;
    ASSERT_TRUE(sidfile::writeProcedural(dir.file("procedural.sid"), spec, "noise", &error)) << error;
  }
  // Returns only the status of the open. The reader is destroyed on return, so the next call can
  // write the same file name again.
  LT_STATUS openBytes(const std::vector<std::uint8_t>& bytes) {
    writeFile(dir.file("damaged.sid"), bytes);
    LT_STATUS status = 0;
    ReaderPtr reader = openReader(dir.file("damaged.sid"), &status);
    return status;
  }
  testsupport::TempDir dir;
};

TEST_F(BadFiles, DamagedHeadersAndIndexesFailAtOpen) {
  using Edit = std::function<void(SidBytes&)>;
  // The flag travels with the edit and picks the file that is loaded for it in the loop below.
  const auto stored = [](Edit e) { return std::make_pair(true, e); };
  const auto procedural = [](Edit e) { return std::make_pair(false, e); };
  // Edits of raw bytes leave the checksums stale and test the size, magic, version and checksum
  // checks. Edits of parsed fields call seal(), so the checksums agree again and the reader gets
  // as far as the check of that field; without it such rows would end in a corrupt header or index
  // status. Index entry 4 is the last of the stored file, the single tile of level 1.
  const struct {
    const char* name;
    std::pair<bool, Edit> edit;  // on the stored (true) or the procedural (false) file
    LT_STATUS status;
  } cases[] = {
      {"empty", stored([](SidBytes& f) { f.bytes.clear(); }), kStsFileTooShort},
      {"three bytes", stored([](SidBytes& f) { f.bytes.resize(3); }), kStsFileTooShort},
      {"magic only", stored([](SidBytes& f) { f.bytes.resize(4); }), kStsFileTooShort},
      {"wrong magic", stored([](SidBytes& f) { f.bytes[0] = 'M'; }), kStsBadMagic},
      {"a PNG", stored([](SidBytes& f) { std::memcpy(f.bytes.data(), "\x89PNG\r\n\x1a\n", 8); }), kStsBadMagic},
      {"version 2", stored([](SidBytes& f) { f.bytes[4] = 2; }), kStsUnknownVersion},
      {"cut in the fixed header", stored([](SidBytes& f) { f.bytes.resize(60); }), kStsTruncatedHeader},
      {"cut in the WKT", stored([](SidBytes& f) { f.bytes.resize(f.headerSize - 1); }), kStsTruncatedHeader},
      {"absurd header size", stored([](SidBytes& f) { storeLE<std::uint32_t>(f.bytes.data() + 8, 0xFFFFFFF0u); }),
       kStsCorruptHeader},
      {"WKT byte changed", stored([](SidBytes& f) { f.bytes[kFixedHeaderBytes + 2] ^= 0x20; }), kStsCorruptHeader},
      {"header checksum changed", stored([](SidBytes& f) { f.bytes[f.headerSize - 1] ^= 1; }), kStsCorruptHeader},
      {"kind 7", stored([](SidBytes& f) { f.header.kind = static_cast<Kind>(7); f.seal(); }), kStsUnknownKind},
      {"width 0", stored([](SidBytes& f) { f.header.width = 0; f.seal(); }), kStsBadDimensions},
      {"width negative", stored([](SidBytes& f) { f.header.width = -300; f.seal(); }), kStsBadDimensions},
      {"height 400001", stored([](SidBytes& f) { f.header.height = 400001; f.seal(); }), kStsBadDimensions},
      {"procedural 2^31-1 wide", procedural([](SidBytes& f) { f.header.width = 0x7FFFFFFF; f.seal(); }),
       kStsBadDimensions},
      {"no bands", stored([](SidBytes& f) { f.header.bands = 0; f.seal(); }), kStsBadBandCount},
      {"65 bands", stored([](SidBytes& f) { f.header.bands = 65; f.seal(); }), kStsBadBandCount},
      {"sample type 0", stored([](SidBytes& f) { f.header.dataType = 0; f.seal(); }), kStsUnknownSampleType},
      {"sample type 9", stored([](SidBytes& f) { f.header.dataType = 9; f.seal(); }), kStsUnknownSampleType},
      {"tile size 8", stored([](SidBytes& f) { f.header.tileSize = 8; f.seal(); }), kStsBadTileLayout},
      {"tile size 1000", stored([](SidBytes& f) { f.header.tileSize = 1000; f.seal(); }), kStsBadTileLayout},
      {"one level too many", stored([](SidBytes& f) { ++f.header.levelCount; f.seal(); }), kStsBadTileLayout},
      {"tile count off by one", stored([](SidBytes& f) { ++f.header.tileCount; f.seal(); }), kStsBadTileLayout},
      {"unknown pattern", procedural([](SidBytes& f) { f.header.pattern = "spiral"; f.seal(); }), kStsUnknownPattern},
      {"procedural with tiles", procedural([](SidBytes& f) { f.header.tileCount = 4; f.seal(); }), kStsCorruptHeader},
      {"index past the end", stored([](SidBytes& f) { f.header.indexOffset = f.bytes.size() - 10; f.seal(); }),
       kStsIndexBeyondFile},
      {"index offset huge", stored([](SidBytes& f) { f.header.indexOffset = ~0ull - 5; f.seal(); }),
       kStsIndexBeyondFile},
      {"index inside the header", stored([](SidBytes& f) { f.header.indexOffset = 20; f.seal(); }),
       kStsIndexBeyondFile},
      {"index cut short", stored([](SidBytes& f) { f.bytes.pop_back(); }), kStsIndexBeyondFile},
      {"index byte changed", stored([](SidBytes& f) { f.bytes[f.header.indexOffset + 3] ^= 0x40; }),
       kStsCorruptIndex},
      {"tile past the end", stored([](SidBytes& f) { f.index[2].offset = f.bytes.size() - 5; f.seal(); }),
       kStsTileBeyondFile},
      {"tile size past the end", stored([](SidBytes& f) { f.index[0].compressedSize = 0xFFFFFFFFu; f.seal(); }),
       kStsTileBeyondFile},
      {"empty tile", stored([](SidBytes& f) { f.index[1].compressedSize = 0; f.seal(); }), kStsTileBeyondFile},
      {"tile inside the header", stored([](SidBytes& f) { f.index[1].offset = 4; f.seal(); }), kStsTileBeyondFile},
      {"wrong decoded size", stored([](SidBytes& f) { f.index[4].rawSize += 1; f.seal(); }), kStsTileBeyondFile},
  };
  for (const auto& c : cases) {
    // Loaded afresh for each case, so no edit carries over into the next.
    SidBytes f = SidBytes::load(dir.file(c.edit.first ? "stored.sid" : "procedural.sid"));
    c.edit.second(f);
    EXPECT_EQ(openBytes(f.bytes), c.status) << c.name;
  }
}

TEST_F(BadFiles, DamagedTilesFailAtReadAndLeaveTheReaderUsable) {
  // Level 0 has tiles 0..3 (2 x 2), level 1 has tile 4. Tile 0 holds pixels (0..255, 0..255).
  std::vector<std::uint8_t> garbage(40, 0x5A);
  // ZSTD_compressBound gives the largest size the compressed data can take; the vector is cut to
  // the real frame size after compressing.
  std::vector<std::uint8_t> shortFrame(ZSTD_compressBound(100));
  const std::vector<std::uint8_t> hundred(100, 7);
  // A valid frame that unpacks to 100 bytes, while tile 0 needs 256 * 256 = 65536, so only the
  // size comparison can reject it.
  shortFrame.resize(ZSTD_compress(shortFrame.data(), shortFrame.size(), hundred.data(), hundred.size(), 1));
  // Puts new compressed bytes for tile 0 at the end of the file, with a matching checksum.
  const auto replaceTile0 = [](SidBytes& f, const std::vector<std::uint8_t>& data) {
    // Taken before the insert below, while the end of the file is still where the new data will
    // start.
    f.index[0].offset = f.bytes.size();
    f.index[0].compressedSize = static_cast<std::uint32_t>(data.size());
    // With a matching checksum the damage gets past the checksum test and reaches the
    // decompressor.
    f.index[0].checksum = checksum64(data.data(), data.size());
    f.bytes.insert(f.bytes.end(), data.begin(), data.end());
    // Writes the changed entry back into the index, which stays in place because the new data went
    // behind it.
    f.seal();
  };
  const struct {
    const char* name;
    std::function<void(SidBytes&)> edit;
    LT_STATUS status;
  } cases[] = {
      {"tile byte changed", [](SidBytes& f) { f.bytes[f.index[0].offset + 7] ^= 0x01; }, kStsTileChecksum},
      {"not a zstd frame", [&](SidBytes& f) { replaceTile0(f, garbage); }, kStsTileDecompress},
      {"frame of 100 bytes", [&](SidBytes& f) { replaceTile0(f, shortFrame); }, kStsTileSizeMismatch},
  };
  for (const auto& c : cases) {
    SidBytes f = SidBytes::load(dir.file("stored.sid"));
    c.edit(f);
    writeFile(dir.file("damaged.sid"), f.bytes);
    // The open has to succeed, since tile contents are not examined until a read needs them.
    ReaderPtr reader = openOk(dir.file("damaged.sid"));
    ASSERT_TRUE(reader) << c.name;
    // Columns and rows 10 to 29 lie wholly in tile 0, the damaged one.
    EXPECT_EQ(readScene(*reader, 10, 10, 20, 20, 1.0).status, c.status) << c.name;
    // Tile 1 starts at column 256, so columns 260 to 279 do not touch tile 0. It is read through
    // the same reader, right after the failure.
    EXPECT_EQ(readScene(*reader, 260, 10, 20, 20, 1.0).status, 0u) << c.name << ": tile 1 still reads";
    // Half of 300 x 270 is 150 x 135, the whole of level 1, which is stored as a tile of its own
    // and not derived from tile 0.
    EXPECT_EQ(readScene(*reader, 0, 0, 150, 135, 0.5).status, 0u) << c.name << ": level 1 still reads";
  }
}

// Every byte of a file lies under a checksum: changing any one of them fails
// the open or a read of the whole image. And every truncation fails the open.
TEST_F(BadFiles, EverySingleByteChangeAndEveryTruncationIsDetected) {
  sidfile::ImageSpec spec;
  // Wider than one 256-pixel tile, so the full-size level has two tiles, yet low enough to keep
  // the file small.
  spec.width = 300;
  spec.height = 20;
  spec.wkt = "W";
  spec.rangeMin = {1};
  spec.rangeMax = {2};
  std::string error;
  ASSERT_TRUE(sidfile::writeStoredPattern(dir.file("small.sid"), spec, "gradient", &error)) << error;
  const std::vector<std::uint8_t> good = readFile(dir.file("small.sid"));
  // Each byte costs a file write, an open and up to two reads, so the file size sets the running
  // time of this test.
  ASSERT_LT(good.size(), 4000u);
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<std::uint8_t> bad = good;
    // XOR with a non-zero value changes every byte, whatever it held: 0x00 becomes 0x5A and 0x5A
    // becomes 0x00.
    bad[i] ^= 0x5A;
    writeFile(dir.file("damaged.sid"), bad);
    LT_STATUS status = 0;
    ReaderPtr reader = openReader(dir.file("damaged.sid"), &status);
    // Damage in the header or index already fails the open; damage inside a tile passes it and has
    // to be found by reading.
    if (status == 0) {
      status = readScene(*reader, 0, 0, 300, 20, 1.0).status;
      // The full-size read does not touch the half-size tile, so a changed byte there shows up
      // only in this second read.
      if (status == 0) status = readScene(*reader, 0, 0, 150, 10, 0.5).status;
    }
    EXPECT_NE(status, 0u) << "byte " << i << " of " << good.size();
  }
  // Stops one byte short of the full size, the mildest cut. An open is enough here, because the
  // index ends the file and any cut takes at least part of it.
  for (size_t size = 0; size < good.size(); ++size) {
    EXPECT_NE(openBytes(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(size))), 0u)
        << "cut to " << size << " bytes";
  }
}

TEST_F(BadFiles, PathsThatNameNoFileFailAtOpen) {
  // The path is held as a string of its own, so the pointer passed to LTFileSpec below stays valid
  // during the call.
  struct Case {
    const char* name;
    std::wstring path;
    LT_STATUS status;
  };
  std::vector<Case> cases = {
      {"missing file", dir.wfile("missing.sid"), kStsCannotOpenFile},
      {"a folder", dir.path().wstring(), kStsCannotOpenFile},
      {"empty path", L"", kStsBadPath},
      {"lone surrogate", dir.path().wstring() + L"/\xD800.sid", kStsBadPath},
      {"low surrogate first", dir.path().wstring() + L"/\xDC00\xD800.sid", kStsBadPath},
  };
  // A value beyond Unicode fits only a 32-bit wide character.
  if constexpr (sizeof(wchar_t) == 4)
    cases.push_back({"beyond Unicode", dir.path().wstring() + std::wstring(1, static_cast<wchar_t>(0x110000)), kStsBadPath});
  for (const auto& c : cases) {
    // Created directly and not through openReader, so that the reader can still be questioned
    // after its failed initialize.
    ReaderPtr reader(LizardTech::MrSIDImageReader::create());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->initialize(LizardTech::LTFileSpec(c.path.c_str())), c.status) << c.name;
    // A failed initialize must leave no size behind that a caller could take for an open image.
    EXPECT_EQ(reader->getWidth(), 0) << c.name;
  }
}

TEST_F(BadFiles, ASecondInitializeIsRefusedAndKeepsTheFirstFile) {
  ReaderPtr reader = openOk(dir.file("stored.sid"));
  ASSERT_TRUE(reader);
  // Named so that its characters outlive the LTFileSpec built from them.
  const std::wstring other = dir.wfile("procedural.sid");
  EXPECT_EQ(reader->initialize(LizardTech::LTFileSpec(other.c_str())), kStsAlreadyInitialized);
  // The procedural file is 1000 wide, so 300 shows that the first file's header is still in force.
  EXPECT_EQ(reader->getWidth(), 300);
  // Reads pixels as well, since a refused call could keep the size and still have disturbed the
  // open file.
  EXPECT_EQ(readScene(*reader, 0, 0, 10, 10, 1.0).status, 0u);
}

}  // namespace
}  // namespace ltitest
