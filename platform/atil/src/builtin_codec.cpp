/*
 * Implements the behaviour shared by the host's own codecs: fixed capability answers, extension
 * matching, recognition and opening, leaving the format's details to recogniseHeader and openFile.
 * Every way of opening ends in open, which also records lastError. StoredRowsIterator holds the
 * stored rows in memory and tracks the current one; copyRow delivers without moving on, so a
 * caller alternates it with advance.
 */
#include "builtin_codec.h"

#include "wide_text.h"
#include "atil/string_buffer.h"

#include <algorithm>
#include <fstream>

namespace atil_detail {

namespace {

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // The four-iterator form also compares lengths, so "bm" does not match "bmp".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace

std::vector<std::uint8_t> readLeadingBytes(const std::string& fileSystemPath, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::ifstream in(widetext::fileSystemPathFromUtf8(fileSystemPath), std::ios::binary);
  if (!in) return {};
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  // A file shorter than count sets the stream's fail state but its bytes were still read. Asking
  // 54 bytes of a 10-byte file returns those 10.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

BuiltInCodec::BuiltInCodec(std::u16string name, std::u16string description, std::vector<std::u16string> extensions,
                           std::size_t headerBytesNeeded)
    : m_name(std::move(name)),
      m_description(std::move(description)),
      m_extensions(std::move(extensions)),
      m_headerBytesNeeded(headerBytesNeeded) {}

void BuiltInCodec::accessModes(std::int32_t& canRead, std::int32_t& canWrite, std::int32_t& canAppend,
                               std::int32_t& canUpdate, std::int32_t& readsRows) const {
  canRead = 1;
  canWrite = 0;
  canAppend = 0;
  canUpdate = 0;
  readsRows = 1;
}

void BuiltInCodec::dataModelMasks(std::int32_t& readable, std::int32_t& writable) const {
  readable = Atil::dataModelBit(Atil::kDataModelRgba) | Atil::dataModelBit(Atil::kDataModelGrey);
  writable = 0;
}

bool BuiltInCodec::isFileNameAccepted(const Atil::FileSpecifier& file) const {
  const std::wstring& path = file.path();
  // The last dot of the whole path counts. If it lies in a directory name, the tail includes the
  // separator and so matches no plain extension.
  std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  std::u16string extension;
  for (wchar_t c : path.substr(dot + 1)) {
    // Refused before narrowing to char16_t, because a wide character above 0xFFFF would lose its
    // upper bits and could turn into a different letter.
    if (c > 0x7F) return false;
    extension += static_cast<char16_t>(c);
  }
  return std::any_of(m_extensions.begin(), m_extensions.end(),
                     [&](const std::u16string& known) { return equalsIgnoringCase(known, extension); });
}

void BuiltInCodec::extension(std::int32_t index, Atil::StringBuffer& out) const {
  // An index outside the list leaves out as the caller passed it.
  if (index < 0 || index >= extensionCount()) return;
  Atil::setUtf16Text(out, m_extensions[static_cast<std::size_t>(index)]);
}

void BuiltInCodec::formatName(Atil::StringBuffer& out) const { Atil::setUtf16Text(out, m_name); }
void BuiltInCodec::description(Atil::StringBuffer& out) const { Atil::setUtf16Text(out, m_description); }
void BuiltInCodec::vendorCredit(Atil::StringBuffer& out) const {
  Atil::setUtf16Text(out, u"Veltrane host imaging library");
}

std::int32_t BuiltInCodec::recognise(const Atil::FileSpecifier& file, const std::uint8_t* header,
                                     std::size_t headerSize) const {
  if (header != nullptr && headerSize >= m_headerBytesNeeded)
    return recogniseHeader(header, headerSize) ? Atil::kRecognised : Atil::kNotRecognised;
  if (!file.hasPath()) return Atil::kNotRecognised;
  // Reached when the caller's header is null or too short. A short or unreadable file yields fewer
  // bytes, possibly none, so recogniseHeader must check size before touching the pointer.
  std::vector<std::uint8_t> bytes = readLeadingBytes(file.fileSystemPath(), m_headerBytesNeeded);
  return recogniseHeader(bytes.data(), bytes.size()) ? Atil::kRecognised : Atil::kNotRecognised;
}

std::unique_ptr<Atil::ReadImageFileInterface> BuiltInCodec::openForPreview(const Atil::FileSpecifier* file) {
  return open(file);
}

std::unique_ptr<Atil::ReadImageFileInterface> BuiltInCodec::open(const Atil::FileSpecifier* file) {
  std::int32_t error = kErrorNoPath;
  std::unique_ptr<Atil::ReadImageFileInterface> opened;
  if (file != nullptr && file->hasPath()) {
    // The code is preset to success, so an openFile that returns null must set error itself;
    // otherwise lastError would report kErrorNone.
    error = kErrorNone;
    opened = openFile(*file, error);
  }
  // A returned file counts as success whatever openFile left in error.
  m_lastError = opened != nullptr ? kErrorNone : error;
  return opened;
}

std::unique_ptr<Atil::ReadImageFileInterface> BuiltInCodec::openFromProvider(
    const Atil::FileSpecifierProvider* provider) {
  if (provider == nullptr) return nullptr;
  return open(&provider->fileSpecifier());
}

bool BuiltInCodec::isExtensionSupported(const char* extension) const {
  if (extension == nullptr) return false;
  std::u16string wanted;
  // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; where char is signed, a
  // direct cast would give 0xFFE9.
  for (const char* c = extension; *c != '\0'; ++c) wanted += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return std::any_of(m_extensions.begin(), m_extensions.end(),
                     [&](const std::u16string& known) { return equalsIgnoringCase(known, wanted); });
}

void BuiltInFrame::sizeAndStatus(std::int32_t& height, std::int32_t& width, std::int32_t& status) const {
  size(height, width);
  status = Atil::kSizeKnown;
}

void BuiltInFrame::size(std::int32_t& height, std::int32_t& width) const {
  height = m_shape.height;
  width = m_shape.width;
}

std::int32_t BuiltInFrame::dataModelKind() const { return m_shape.grey ? Atil::kDataModelGrey : Atil::kDataModelRgba; }

std::int32_t BuiltInFrame::colorChannelCount() const { return m_shape.grey ? Atil::kChannelsGrey : Atil::kChannelsColour; }

Atil::FileSpecifier& BuiltInFile::copyFileSpecifier(Atil::FileSpecifier& out) const {
  out = m_file;
  return out;
}

// Replaces rows already held. Calling it before the first copyRow reports a read failure that
// copyRow itself cannot return.
bool StoredRowsIterator::load() {
  m_rows = readRows();
  return m_rows != nullptr;
}

// Leaves the row object untouched when it is null or too small, when the position is past the last
// row, or when the rows cannot be read. Rows are read on first use, and again after release.
void StoredRowsIterator::copyRow(Atil::RowBuffer* row) {
  if (row == nullptr || m_current >= m_height || row->bytes() == nullptr || row->capacity() < rowSize()) return;
  if (m_rows == nullptr && !load()) return;
  deliverRow(m_rows.get(), m_current, row->bytes());
}

// Tells whether a row remains at the new position. With three rows it returns true, true, false,
// and then stays false because the position stops at the row count.
bool StoredRowsIterator::advance() {
  if (m_current < m_height) ++m_current;
  return m_current < m_height;
}

// Keeps the rows in memory, so a second pass does not read the file again; release drops them.
std::int32_t StoredRowsIterator::rewind() {
  m_current = 0;
  return 0;
}

void StoredRowsIterator::release() {
  m_rows.reset();
  m_current = 0;
}

}  // namespace atil_detail
