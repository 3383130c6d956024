/*
 * Implements a codec for a tiny image format whose files are a 16-byte header and nothing more,
 * with faults that a test can switch on. Opening parses the header and passes it by value from
 * file to frame to row iterator, so the disk is not read again after that. The iterator computes
 * every pixel with testPixel, which tests also call for the values they expect. Files, frames and
 * iterators all look at the behaviour settings inside the codec, so the codec has to outlive them.
 */
#include "test_codec.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace atiltest {

namespace {

// An array of four characters without a NUL, compared and copied as exactly four bytes.
constexpr char kMagic[4] = {'T', 'S', 'T', 'I'};
// The magic and three 32-bit numbers: width at byte 4, height at 8 and depth at 12.
constexpr std::size_t kHeaderSize = 16;

// The header fields of a test-format file. Thread-safety: a plain value.
struct TestHeader {
  std::int32_t width;         // pixels in a row
  std::int32_t height;        // rows
  std::int32_t bitsPerPixel;  // 8 or 32
};

// Reads the low byte first on any machine, so 07 00 00 00 is 7. Each byte is widened to unsigned
// before the shift, because a high top byte would otherwise be shifted into the sign of an int.
std::int32_t readI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// The size is tested before the magic is compared, so short input is never read past its end. The
// header is filled in even when the depth is then refused, so only a true result makes it usable.
bool parseHeader(const std::uint8_t* bytes, std::size_t size, TestHeader& header) {
  if (bytes == nullptr || size < kHeaderSize || std::memcmp(bytes, kMagic, 4) != 0) return false;
  header = {readI32(bytes + 4), readI32(bytes + 8), readI32(bytes + 12)};
  return header.bitsPerPixel == 8 || header.bitsPerPixel == 32;
}

bool readHeader(const Atil::FileSpecifier& file, TestHeader& header) {
  std::uint8_t bytes[kHeaderSize] = {};
  std::ifstream in(file.fileSystemPath(), std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes), kHeaderSize);
  // A missing file and one shorter than 16 bytes both leave the stream in a failed state, so
  // neither reaches the parser.
  return in && parseHeader(bytes, kHeaderSize, header);
}

// Thread-safety: one test thread.
class TestRowIterator final : public Atil::RowIteratorInterface {
 public:
  TestRowIterator(const TestHeader& header, const TestCodecBehaviour& behaviour)
      : m_header(header), m_behaviour(behaviour) {}

  // The delta changes only what is claimed: with -1, a grey row 6 pixels wide reports 5 bytes.
  std::int32_t rowSize() const override {
    return m_header.width * m_header.bitsPerPixel / 8 + m_behaviour.rowSizeDelta;
  }
  // Leaves the buffer as it was when there is no row to give or no room for it. Room is judged by
  // the true row length and not by rowSize(), so a buffer sized from a claim that is too short
  // receives nothing and is not overrun.
  void copyRow(Atil::RowBuffer* row) override {
    std::int32_t bytesPerPixel = m_header.bitsPerPixel / 8;
    if (row == nullptr || row->bytes() == nullptr || m_current >= m_header.height ||
        row->capacity() < m_header.width * bytesPerPixel)
      return;
    // Bottom-up order counts back from the last row: with 3 rows, the first copy delivers y = 2.
    std::int32_t y = m_behaviour.bottomUpOnly ? m_header.height - 1 - m_current : m_current;
    for (std::int32_t x = 0; x < m_header.width; ++x)
      for (std::int32_t c = 0; c < bytesPerPixel; ++c)
        row->bytes()[x * bytesPerPixel + c] = testPixel(x, y, c, m_header.bitsPerPixel);
  }
  // Moves on before it tests, so the first call leads to row 1. With rowsBeforeEnd at 2 that call
  // succeeds and the next fails, after two rows served. A negative setting means no early end.
  bool advance() override {
    ++m_current;
    if (m_behaviour.rowsBeforeEnd >= 0 && m_current >= m_behaviour.rowsBeforeEnd) return false;
    return m_current < m_header.height;
  }
  // Only the reported count shifts; the number of rows that can be copied stays the header's
  // height.
  std::int32_t rowCount() const override { return m_header.height + m_behaviour.rowCountDelta; }
  std::int32_t columnCount() const override { return m_header.width; }
  std::int32_t rewind() override {
    m_current = 0;
    return 0;
  }
  void release() override { m_current = 0; }

 private:
  TestHeader m_header;                    // the file's size and depth
  const TestCodecBehaviour& m_behaviour;  // the codec's faults, which outlive the iterator
  std::int32_t m_current = 0;             // the row the next copy delivers
};

// Thread-safety: one test thread.
class TestFrame final : public Atil::ReadImageFileFrameInterface {
 public:
  TestFrame(const TestHeader& header, const TestCodecBehaviour& behaviour) : m_header(header), m_behaviour(behaviour) {}

  // Accepts exactly one order, the one the iterator delivers, so the two must read the same
  // setting.
  bool supportsRowOrder(std::int32_t rowOrder) const override {
    if (m_behaviour.noRowOrder) return false;
    return rowOrder == (m_behaviour.bottomUpOnly ? Atil::kRowOrderBottomUp : Atil::kRowOrderTopDown);
  }
  std::int32_t frameIndex() const override { return 0; }
  // The size is filled in even when its status says unknown, so a host that ignored the status
  // would get plausible numbers.
  void sizeAndStatus(std::int32_t& height, std::int32_t& width, std::int32_t& status) const override {
    size(height, width);
    status = m_behaviour.unknownSize ? 0 : Atil::kSizeKnown;
  }
  // An override replaces both sides, and zero counts as one; a negative value means none. The
  // iterator keeps to the header, so a 6 by 4 file with an override of 6 has a 6 by 6 frame over 4
  // rows.
  void size(std::int32_t& height, std::int32_t& width) const override {
    height = m_behaviour.sizeOverride >= 0 ? m_behaviour.sizeOverride : m_header.height;
    width = m_behaviour.sizeOverride >= 0 ? m_behaviour.sizeOverride : m_header.width;
  }
  std::int32_t dataModelKind() const override {
    return m_header.bitsPerPixel == 8 ? Atil::kDataModelGrey : Atil::kDataModelRgba;
  }
  // The fault flips this code alone. The data model kind stays truthful, so the two contradict
  // each other.
  std::int32_t colorChannelCount() const override {
    bool grey = m_header.bitsPerPixel == 8;
    if (m_behaviour.wrongChannels) grey = !grey;
    return grey ? Atil::kChannelsGrey : Atil::kChannelsColour;
  }
  std::int32_t bitsPerPixel() const override { return m_header.bitsPerPixel; }
  std::int32_t resolutionUnit() const override { return Atil::kResolutionNone; }
  std::int32_t horizontalResolution() const override { return 0; }
  std::int32_t verticalResolution() const override { return 0; }
  std::int32_t paletteEntryCount() const override { return 0; }
  std::int32_t metadataCount() const override { return 0; }
  void discardCachedData() override {}
  std::unique_ptr<Atil::RowIteratorInterface> rowIterator() override {
    if (m_behaviour.noIterator) return nullptr;
    // Every call gives a new iterator at row 0 with its own copy of the header, so it can outlast
    // the frame.
    return std::make_unique<TestRowIterator>(m_header, m_behaviour);
  }
  bool isTiled() const override { return false; }
  std::int32_t tileWidth() const override { return 0; }
  std::int32_t tileHeight() const override { return 0; }
  std::int32_t tileCount() const override { return 0; }

 private:
  TestHeader m_header;                    // the file's size and depth
  const TestCodecBehaviour& m_behaviour;  // the codec's faults
};

// Thread-safety: one test thread.
class TestFile final : public Atil::ReadImageFileInterface {
 public:
  // Copies the file specifier, so the caller's may go away once open has returned.
  TestFile(TestCodec* codec, const Atil::FileSpecifier& file, const TestHeader& header)
      : m_codec(codec), m_file(file), m_header(header) {}

  Atil::ImageFormatCodec* codec() const override { return m_codec; }
  const Atil::FileSpecifier& fileSpecifier() const override { return m_file; }
  std::int32_t frameCount() const override { return 1; }
  Atil::FileSpecifier& copyFileSpecifier(Atil::FileSpecifier& out) const override {
    out = m_file;
    return out;
  }
  std::int32_t openMode() const override { return Atil::kOpenForReading; }
  std::unique_ptr<Atil::ReadImageFileFrameInterface> frame(std::int32_t index) override {
    if (index != 0 || m_codec->behaviour().noFrame) return nullptr;
    return std::make_unique<TestFrame>(m_header, m_codec->behaviour());
  }

 private:
  TestCodec* m_codec;          // the codec that opened the file
  Atil::FileSpecifier m_file;  // the file as the host named it
  TestHeader m_header;         // the file's size and depth
};

// The inverse of readI32: writes the low byte first, shifting an unsigned copy so that negative
// values keep their bit pattern.
void putI32(std::uint8_t* p, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Gives a pixel byte from its position alone, modulo 256. Differing factors make swapped rows,
// columns or channels show up: grey at x 2, y 1 is 22 + 5 + 3 = 30. Channel 3 gets an extra 100,
// so at the origin it is 283, which wraps to 27.
std::uint8_t testPixel(std::int32_t x, std::int32_t y, std::int32_t channel, std::int32_t bitsPerPixel) {
  if (bitsPerPixel == 8) return static_cast<std::uint8_t>(x * 11 + y * 5 + 3);
  return static_cast<std::uint8_t>(x * 7 + y * 13 + channel * 61 + (channel == 3 ? 100 : 0));
}

// Writes the header only, since pixels are computed on reading. The stream closes on return, so
// the file is complete when the test opens it.
bool writeTestImage(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel) {
  std::uint8_t bytes[kHeaderSize];
  std::memcpy(bytes, kMagic, 4);
  putI32(bytes + 4, width);
  putI32(bytes + 8, height);
  putI32(bytes + 12, bitsPerPixel);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes), kHeaderSize);
  return static_cast<bool>(out);
}

// Reading and row access follow the test's settings, so either can be turned off to have the host
// refuse the codec.
void TestCodec::accessModes(std::int32_t& canRead, std::int32_t& canWrite, std::int32_t& canAppend,
                            std::int32_t& canUpdate, std::int32_t& readsRows) const {
  canRead = m_behaviour.canRead;
  canWrite = 0;
  canAppend = 0;
  canUpdate = 0;
  readsRows = m_behaviour.readsRows;
}

void TestCodec::dataModelMasks(std::int32_t& readable, std::int32_t& writable) const {
  readable = Atil::dataModelBit(Atil::kDataModelRgba) | Atil::dataModelBit(Atil::kDataModelGrey);
  writable = 0;
}

bool TestCodec::isFileNameAccepted(const Atil::FileSpecifier& file) const {
  const std::wstring& path = file.path();
  // Needs at least one character before the extension, and compares it with regard to case.
  return path.size() > 4 && path.compare(path.size() - 4, 4, L".tst") == 0;
}

void TestCodec::extension(std::int32_t index, Atil::StringBuffer& out) const {
  // Other indexes leave the caller's buffer untouched.
  if (index == 0) Atil::setUtf16Text(out, u"tst");
}

void TestCodec::formatName(Atil::StringBuffer& out) const {
  // An empty name writes nothing at all, which is how a test plays a codec without a name.
  if (!m_behaviour.name.empty()) Atil::setUtf16Text(out, m_behaviour.name);
}

void TestCodec::description(Atil::StringBuffer& out) const { Atil::setUtf16Text(out, u"Test format"); }
void TestCodec::vendorCredit(Atil::StringBuffer& out) const { Atil::setUtf16Text(out, u"Veltrane tests"); }

// Prefers the bytes the host passes and goes to the file only when there are none. Although const,
// it counts its calls and notes whether the latest one brought bytes, which tests read afterwards.
std::int32_t TestCodec::recognise(const Atil::FileSpecifier& file, const std::uint8_t* header,
                                  std::size_t headerSize) const {
  ++m_recogniseCalls;
  m_sawHeader = header != nullptr && headerSize > 0;
  TestHeader parsed{};
  bool known = m_sawHeader ? parseHeader(header, headerSize, parsed) : readHeader(file, parsed);
  return known ? Atil::kRecognised : Atil::kNotRecognised;
}

std::unique_ptr<Atil::ReadImageFileInterface> TestCodec::openForPreview(const Atil::FileSpecifier* file) {
  return open(file);
}

std::unique_ptr<Atil::ReadImageFileInterface> TestCodec::open(const Atil::FileSpecifier* file) {
  // Thrown before anything else, so the last error keeps its earlier value.
  if (m_behaviour.throwInOpen) throw std::runtime_error("test codec: open throws");
  TestHeader header{};
  if (file == nullptr || m_behaviour.failOpen || !readHeader(*file, header)) {
    m_lastError = 1;
    return nullptr;
  }
  m_lastError = 0;
  // The file keeps a pointer to this codec, both to report it and to read its settings.
  return std::make_unique<TestFile>(this, *file, header);
}

std::unique_ptr<Atil::ReadImageFileInterface> TestCodec::openFromProvider(const Atil::FileSpecifierProvider* provider) {
  // A null provider gives null without setting the last error, unlike a null file passed to open.
  return provider != nullptr ? open(&provider->fileSpecifier()) : nullptr;
}

bool TestCodec::isExtensionSupported(const char* extension) const {
  // Null is ruled out first, since a std::string must not be built from it. The match is exact, in
  // lower case and without a dot.
  return extension != nullptr && std::string(extension) == "tst";
}

}  // namespace atiltest
