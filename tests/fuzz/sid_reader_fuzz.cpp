// Fuzzes the .sid decoder: each input becomes a file in a private folder,
// which a reader opens and, when the open succeeds, reads at several
// magnifications. Any crash, sanitizer report or hang is a finding; a
// non-zero status is the expected answer to a bad file.
//
// Before writing, the input's checksums (tiles, index, header) are recomputed
// wherever its own fields locate them, so that mutations get past the
// checksums to the field checks, the index checks and the decompressor.
#include "lti/lti_dsdk.h"
#include "sidformat/byte_io.h"
#include "sidformat/checksum.h"
#include "sidformat/sid_header.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The private folder (mkdtemp, mode 0700) holding the current input, removed at
// exit. Used by libFuzzer's one thread.
class InputFile {
 public:
  InputFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltrane-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    m_dir = pattern;
    m_path = m_dir / "input.sid";
  }
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  const std::filesystem::path& write(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return m_path;
  }

 private:
  std::filesystem::path m_dir;   // the private folder
  std::filesystem::path m_path;  // the input file in it
};

// Recomputes every checksum the file's own offsets point at.
void sealChecksums(std::vector<std::uint8_t>& file) {
  using namespace sidformat;
  const size_t size = file.size();
  if (size < kFixedHeaderBytes || std::memcmp(file.data(), kMagic, 4) != 0) return;
  const std::uint32_t headerSize = loadLE<std::uint32_t>(file.data() + 8);
  if (headerSize < kMinHeaderBytes || headerSize > size) return;
  const std::uint64_t indexOffset = loadLE<std::uint64_t>(file.data() + 88);
  const std::uint64_t tileCount = loadLE<std::uint64_t>(file.data() + 96);
  if (indexOffset <= size && tileCount <= (size - indexOffset) / kIndexEntryBytes) {
    for (std::uint64_t i = 0; i < tileCount; ++i) {
      std::uint8_t* entry = file.data() + indexOffset + i * kIndexEntryBytes;
      const std::uint64_t offset = loadLE<std::uint64_t>(entry);
      const std::uint32_t length = loadLE<std::uint32_t>(entry + 16);
      if (offset <= size && length <= size - offset) storeLE(entry + 8, checksum64(file.data() + offset, length));
    }
    storeLE(file.data() + 104, checksum64(file.data() + indexOffset, tileCount * kIndexEntryBytes));
  }
  storeLE(file.data() + headerSize - 8, checksum64(file.data(), headerSize - 8));
}

struct ReaderRelease {
  void operator()(LizardTech::MrSIDImageReader* reader) const { reader->release(); }
};

// Reads a scene of at most 64 x 64 pixels at `mag`, starting at a fraction of the image.
void readScene(LizardTech::MrSIDImageReader& reader, double mag, double fx, double fy) {
  const double seenW = reader.getWidth() * mag, seenH = reader.getHeight() * mag;
  const double col = std::floor(seenW * fx), row = std::floor(seenH * fy);
  const long w = std::lround(std::min(64.0, std::max(1.0, seenW - col)));
  const long h = std::lround(std::min(64.0, std::max(1.0, seenH - row)));
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) *
                       LizardTech::LTIUtils::getNumBytes(reader.getDataType());
  std::vector<std::vector<std::uint8_t>> planes(reader.getNumBands(), std::vector<std::uint8_t>(bytes));
  std::vector<void*> pointers;
  for (auto& p : planes) pointers.push_back(p.data());
  LizardTech::LTISceneBuffer buffer(reader.getPixelProps(), static_cast<std::uint32_t>(w),
                                    static_cast<std::uint32_t>(h), pointers.data());
  reader.read(LizardTech::LTIScene(col, row, static_cast<double>(w), static_cast<double>(h), mag), buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static InputFile input;
  std::vector<std::uint8_t> file(data, data + size);
  sealChecksums(file);
  const std::wstring path = input.write(file).wstring();
  std::unique_ptr<LizardTech::MrSIDImageReader, ReaderRelease> reader(LizardTech::MrSIDImageReader::create());
  if (!reader) return 0;
  if (reader->initialize(LizardTech::LTFileSpec(path.c_str())) != 0) return 0;
  // Metadata accessors must be safe on whatever opened.
  (void)reader->getGeoCoord().getWKT();
  for (std::uint16_t b = 0; b < reader->getMinDynamicRange().getNumBands(); ++b) {
    (void)reader->getMinDynamicRange().getSample(b).getValueAsDouble();
  }
  for (double mag : {1.0, 0.5, 0.3, 1.0 / 64}) {
    readScene(*reader, mag, 0.0, 0.0);
    readScene(*reader, mag, 0.9, 0.6);
  }
  return 0;
}
