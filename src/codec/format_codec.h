// MrSIDFormatCodec: .sid and .sidv files as one more format of the host's
// imaging library, so that the host's own image commands open them.
//
// Thread safety: holds no data; the host calls it from its imaging code.
#pragma once

#include "atil/image_format_codec.h"

#include <string>

class MrSIDFormatCodec : public Atil::ImageFormatCodec {
 public:
  // The host's operations, in its slot order.
  ~MrSIDFormatCodec() override = default;
  void accessModes(std::int32_t& canRead, std::int32_t& canWrite, std::int32_t& canAppend, std::int32_t& canUpdate,
                   std::int32_t& readsRows) const override;
  void dataModelMasks(std::int32_t& readable, std::int32_t& writable) const override;
  std::int32_t maxFrameCount() const override { return 1; }
  bool isFileNameAccepted(const Atil::FileSpecifier& file) const override;
  std::int32_t compressionCount() const override { return 0; }
  std::int32_t writeOptionCount() const override { return 0; }
  std::int32_t metadataFormatCount() const override { return 0; }
  bool supportsInterfaceVersion(std::int32_t version) const override { return version == 1; }
  bool readsFromStreams() const override { return false; }
  std::int32_t extensionCount() const override { return 2; }
  void extension(std::int32_t index, Atil::StringBuffer& out) const override;
  void formatName(Atil::StringBuffer& out) const override;
  void description(Atil::StringBuffer& out) const override;
  void vendorCredit(Atil::StringBuffer& out) const override;
  // 0 for a MrSID file or an acceptable view file, 2 otherwise; the header bytes are not used.
  std::int32_t recognise(const Atil::FileSpecifier& file, const std::uint8_t* header,
                         std::size_t headerSize) const override;
  bool recognisesFromHeader() const override { return false; }
  std::unique_ptr<Atil::ReadImageFileInterface> openForPreview(const Atil::FileSpecifier* file) override;
  std::unique_ptr<Atil::ReadImageFileInterface> open(const Atil::FileSpecifier* file) override;
  std::int32_t lastError() const override { return 0; }
  std::unique_ptr<Atil::ReadImageFileInterface> openFromProvider(const Atil::FileSpecifierProvider* provider) override;
  bool isExtensionSupported(const char* extension) const override;
};

// True when the extension after the last '.' is "sid" or "sidv", in any case.
bool hasMrSIDExtension(const std::wstring& path);
