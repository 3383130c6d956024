// A small codec for a test format, written against the host's interfaces the
// way a plug-in writes its codec, with switches that make it misbehave.
//
// The format: the bytes "TSTI", then width, height and bits per pixel (8 or
// 32) as little-endian int32. Pixels are not stored; testPixel computes them.
#pragma once

#include "atil/atil.h"

#include <cstdint>
#include <string>

namespace atiltest {

// Byte `channel` of pixel (x, y) in an image of `bitsPerPixel` 8 or 32.
std::uint8_t testPixel(std::int32_t x, std::int32_t y, std::int32_t channel, std::int32_t bitsPerPixel);

// Writes a test-format file; false when it cannot be written.
bool writeTestImage(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);

// How the codec describes itself and where it goes wrong.
// Thread-safety: a plain value, read by the codec's objects.
struct TestCodecBehaviour {
  std::u16string name = u"TestFormat";  // format name; empty writes nothing
  std::int32_t interfaceVersion = 1;    // the one version it supports
  std::int32_t canRead = 1;             // first access mode
  std::int32_t readsRows = 1;           // last access mode
  bool failOpen = false;                // open answers null
  bool throwInOpen = false;             // open throws
  bool noFrame = false;                 // frame(0) answers null
  bool noIterator = false;              // rowIterator answers null
  bool unknownSize = false;             // sizeAndStatus does not report kSizeKnown
  std::int32_t sizeOverride = -1;       // when >= 0, the frame's height and width
  bool wrongChannels = false;           // colorChannelCount disagrees with the data-model kind
  bool bottomUpOnly = false;            // rows delivered bottom row first
  bool noRowOrder = false;              // supports neither row order
  std::int32_t rowsBeforeEnd = -1;      // when >= 0, advance answers false after this many rows
  std::int32_t rowSizeDelta = 0;        // added to the iterator's row size
  std::int32_t rowCountDelta = 0;       // added to the iterator's row count
};

// Thread-safety: one test thread.
class TestCodec final : public Atil::ImageFormatCodec {
 public:
  explicit TestCodec(TestCodecBehaviour behaviour = {}) : m_behaviour(std::move(behaviour)) {}

  void accessModes(std::int32_t& canRead, std::int32_t& canWrite, std::int32_t& canAppend,
                   std::int32_t& canUpdate, std::int32_t& readsRows) const override;
  void dataModelMasks(std::int32_t& readable, std::int32_t& writable) const override;
  std::int32_t maxFrameCount() const override { return 1; }
  bool isFileNameAccepted(const Atil::FileSpecifier& file) const override;
  std::int32_t compressionCount() const override { return 0; }
  std::int32_t writeOptionCount() const override { return 0; }
  std::int32_t metadataFormatCount() const override { return 0; }
  bool supportsInterfaceVersion(std::int32_t version) const override { return version == m_behaviour.interfaceVersion; }
  bool readsFromStreams() const override { return false; }
  std::int32_t extensionCount() const override { return 1; }
  void extension(std::int32_t index, Atil::StringBuffer& out) const override;
  void formatName(Atil::StringBuffer& out) const override;
  void description(Atil::StringBuffer& out) const override;
  void vendorCredit(Atil::StringBuffer& out) const override;
  std::int32_t recognise(const Atil::FileSpecifier& file, const std::uint8_t* header,
                         std::size_t headerSize) const override;
  bool recognisesFromHeader() const override { return false; }
  std::unique_ptr<Atil::ReadImageFileInterface> openForPreview(const Atil::FileSpecifier* file) override;
  std::unique_ptr<Atil::ReadImageFileInterface> open(const Atil::FileSpecifier* file) override;
  std::int32_t lastError() const override { return m_lastError; }
  std::unique_ptr<Atil::ReadImageFileInterface> openFromProvider(const Atil::FileSpecifierProvider* provider) override;
  bool isExtensionSupported(const char* extension) const override;

  const TestCodecBehaviour& behaviour() const { return m_behaviour; }
  // recognise calls so far.
  int recogniseCalls() const { return m_recogniseCalls; }
  // Whether the last recognise was given a header hint.
  bool sawHeader() const { return m_sawHeader; }

 private:
  TestCodecBehaviour m_behaviour;    // description and faults
  std::int32_t m_lastError = 0;      // 1 after a failed open
  mutable int m_recogniseCalls = 0;  // recognise calls so far
  mutable bool m_sawHeader = false;  // the last recognise had a header hint
};

}  // namespace atiltest
