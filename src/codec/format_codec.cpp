// The codec's answers to the host, its recognition of files and its open.
// It never prints and never lets an exception out.
#include "codec/format_codec.h"

#include "codec/file_extension.h"
#include "codec/read_image_file.h"
#include "codec/view_file.h"
#include "image/file_path.h"
#include "image/mrsid_image.h"

#include "atil/string_buffer.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned char kMrSIDMagic[4] = {'m', 's', 'i', 'd'};

// A file that cannot be read directly may still open through the decoder.
bool opensAsMrSID(const std::wstring& path) {
  try {
    MrSIDImage probe;
    // The probe is a local that is destroyed on return, so nothing stays open from recognition and
    // a later open() starts afresh.
    return probe.open(path);
  } catch (...) {
    return false;
  }
}

}  // namespace

// hasExtension() compares everything from the dot on, so ".sid" does not cover ".sidv" and each
// needs its own call.
bool hasMrSIDExtension(const std::wstring& path) { return hasExtension(path, L".sid") || hasExtension(path, L".sidv"); }

void MrSIDFormatCodec::accessModes(std::int32_t& canRead, std::int32_t& canWrite, std::int32_t& canAppend,
                                   std::int32_t& canUpdate, std::int32_t& readsRows) const {
  canRead = 1;
  canWrite = 0;
  canAppend = 0;
  canUpdate = 0;
  readsRows = 1;
}

void MrSIDFormatCodec::dataModelMasks(std::int32_t& readable, std::int32_t& writable) const {
  readable = 7;
  writable = 0;
}

bool MrSIDFormatCodec::isFileNameAccepted(const Atil::FileSpecifier& file) const {
  return hasMrSIDExtension(file.path());
}

// The indices must stay in step with extensionCount(), which answers 2; for an index outside 0 and
// 1, out is left untouched.
void MrSIDFormatCodec::extension(std::int32_t index, Atil::StringBuffer& out) const {
  if (index == 0) Atil::setUtf16Text(out, u"sid");
  else if (index == 1) Atil::setUtf16Text(out, u"sidv");
}

void MrSIDFormatCodec::formatName(Atil::StringBuffer& out) const { Atil::setUtf16Text(out, u"MrSID"); }

void MrSIDFormatCodec::description(Atil::StringBuffer& out) const {
  Atil::setUtf16Text(out, u"LizardTech MrSID Raster Image");
}

void MrSIDFormatCodec::vendorCredit(Atil::StringBuffer& out) const {
  Atil::setUtf16Text(out, u"MrSID SDK (c) LizardTech/Extensis");
}

std::int32_t MrSIDFormatCodec::recognise(const Atil::FileSpecifier& file, const std::uint8_t* /*header*/,
                                         std::size_t /*headerSize*/) const {
  // The name is tested first, so a file with another extension is refused without being read,
  // whatever it contains.
  if (!isFileNameAccepted(file) || !file.hasPath()) return Atil::kNotRecognised;
  const std::wstring& path = file.path();
  // A view file is judged by whether it parses; the .sid file it names is not opened here, so a
  // recognised view can still fail in open().
  if (hasExtension(path, L".sidv")) {
    ViewFile view;
    return parseViewFile(path, view) ? Atil::kRecognised : Atil::kNotRecognised;
  }
  std::string magic;
  // Once four bytes have been read they decide alone, and a mismatch is refused without trying the
  // decoder. Only a failed or short read falls through to the slower probe.
  if (readFileStart(path, sizeof kMrSIDMagic, magic) && magic.size() == sizeof kMrSIDMagic)
    return std::memcmp(magic.data(), kMrSIDMagic, sizeof kMrSIDMagic) == 0 ? Atil::kRecognised : Atil::kNotRecognised;
  return opensAsMrSID(path) ? Atil::kRecognised : Atil::kNotRecognised;
}

std::unique_ptr<Atil::ReadImageFileInterface> MrSIDFormatCodec::openForPreview(const Atil::FileSpecifier* file) {
  return open(file);
}

std::unique_ptr<Atil::ReadImageFileInterface> MrSIDFormatCodec::open(const Atil::FileSpecifier* file) {
  if (file == nullptr) return nullptr;
  try {
    // The constructor reports an unopenable file through isOpened() rather than by throwing, so
    // both that flag and the catch below are needed to turn each failure into a null result. The
    // file keeps this codec as a plain pointer and does not own it.
    auto opened = std::make_unique<MrSIDReadImageFile>(*file, this);
    if (!opened->isOpened()) return nullptr;
    return opened;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<Atil::ReadImageFileInterface> MrSIDFormatCodec::openFromProvider(
    const Atil::FileSpecifierProvider* provider) {
  if (provider == nullptr) return nullptr;
  // The opened file stores its own copy of the specifier, so it does not go on pointing into the
  // provider.
  return open(&provider->fileSpecifier());
}

// The extension is expected without its dot, unlike in hasMrSIDExtension(): "SID" is accepted and
// ".sid" is not.
bool MrSIDFormatCodec::isExtensionSupported(const char* extension) const {
  return extension != nullptr && (equalsIgnoringCase(extension, "sid") || equalsIgnoringCase(extension, "sidv"));
}
