// A fault inside the decoder fails the open or read it strikes, shuts the
// image's reader for good (no later call enters the library), is queued once
// for the main thread's report, and leaves the reader unreleased.
#include "image/decoder_call.h"
#include "image/level_read.h"
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include <windows.h>

#include <delayimp.h>
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using testsupport::TempDir;

struct FaultKind {
  const char* name;
  lti_test::Fault kind;
  std::uint32_t code;      // asked of the stand-in
  std::uint32_t reported;  // as the guard reports it
};

class DecoderFaults : public ::testing::TestWithParam<FaultKind> {
 protected:
  void SetUp() override {
    takeDecoderFaults();
    path = testsupport::writePatternSid(dir, "f.sid", 64, 48, 3);
  }
  void TearDown() override { lti_test::resetFailures(); }
  void faultOpens(int count) { ASSERT_TRUE(lti_test::faultNextOpens(path, count, GetParam().kind, GetParam().code)); }
  void faultDecodes(int count) {
    ASSERT_TRUE(lti_test::faultNextDecodes(path, count, GetParam().kind, GetParam().code));
  }
  // The one fault queued since SetUp, as it should read.
  void expectOneReport() {
    const std::vector<DecoderFault> faults = takeDecoderFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].path, path);
    EXPECT_EQ(faults[0].code, GetParam().reported);
  }
  static std::unique_ptr<std::uint8_t[]> region(MrSIDImage& image) {
    std::uint64_t bytes = 0;
    return std::unique_ptr<std::uint8_t[]>(
        image.readRegion(0, 0, 64, 48, 64, 48, &bytes, nullptr, nullptr, nullptr, nullptr, 1.0));
  }

  TempDir dir;
  std::wstring path;
};

TEST_P(DecoderFaults, AFaultAtOpenFailsTheOpenAndLeavesTheImageClosed) {
  faultOpens(1);
  const int readers = lti_test::liveReaders();
  MrSIDImage image;
  EXPECT_THROW(image.open(path), std::runtime_error);
  EXPECT_FALSE(image.isOpen());
  EXPECT_EQ(image.m_width, 0);
  expectOneReport();
  EXPECT_EQ(lti_test::liveReaders(), readers + 1);  // the faulted reader, abandoned

  // The file itself is not shut out: the next open is a new reader.
  ASSERT_TRUE(image.open(path));
  EXPECT_TRUE(region(image));
  EXPECT_TRUE(takeDecoderFaults().empty());
}

// Every read of the image, after a fault, fails without entering the decoder.
struct ReadCase {
  const char* name;
  bool (*read)(MrSIDImage&);
};

bool readRegionOk(MrSIDImage& image) {
  std::uint64_t bytes = 0;
  std::unique_ptr<std::uint8_t[]> out(
      image.readRegion(8, 8, 32, 32, 16, 16, &bytes, nullptr, nullptr, nullptr, nullptr, 0.5));
  return out != nullptr;
}
bool readRowsOk(MrSIDImage& image) {
  std::uint64_t bytes = 0;
  std::uint8_t* buffer = nullptr;
  std::uint64_t capacity = 0;
  const bool ok = image.readRows(0, 16, &bytes, &buffer, &capacity) != nullptr;
  delete[] buffer;
  return ok;
}
bool readStripOk(MrSIDImage& image) {
  std::uint64_t bytes = 0;
  std::unique_ptr<std::uint8_t[]> out(
      image.readStripAtMag(0, 8, 0.25, &bytes, nullptr, nullptr, 0, 0, nullptr, nullptr));
  return out != nullptr;
}
bool readLevelOk(MrSIDImage& image) { return readRegionAtLevel(image, 0, 0, 64, 48, 1.0 / 64).rgba != nullptr; }

TEST_P(DecoderFaults, AFaultInAReadFailsItAndShutsTheReaderForEveryRead) {
  const ReadCase reads[] = {
      {"readRegion", readRegionOk}, {"readRows", readRowsOk}, {"readStripAtMag", readStripOk}, {"level", readLevelOk}};
  for (const ReadCase& faulting : reads) {
    SCOPED_TRACE(faulting.name);
    takeDecoderFaults();
    const int readers = lti_test::liveReaders();
    {
      MrSIDImage image;
      ASSERT_TRUE(image.open(path));
      ASSERT_TRUE(faulting.read(image));
      faultDecodes(2);
      const int delivered = lti_test::faultsDelivered();
      EXPECT_FALSE(faulting.read(image));
      EXPECT_EQ(image.decoderFaultCode(), GetParam().reported);
      EXPECT_TRUE(image.isOpen());
      // The second armed fault is never reached: no read enters the library again.
      for (const ReadCase& later : reads) EXPECT_FALSE(later.read(image)) << later.name;
      EXPECT_EQ(lti_test::faultsDelivered(), delivered + 1);
      EXPECT_TRUE(image.m_mutex.try_lock());  // the image takes no lock of its own
      image.m_mutex.unlock();
      lti_test::resetFailures();
    }
    expectOneReport();
    EXPECT_EQ(lti_test::liveReaders(), readers + 1);  // closing abandoned it
  }
}

TEST_P(DecoderFaults, AFaultOnAWorkerThreadIsQueuedForTheMainThread) {
  MrSIDImage image;
  ASSERT_TRUE(image.open(path));
  faultDecodes(1);
  bool read = true;
  std::thread worker([&] { read = readLevelOk(image); });
  worker.join();
  EXPECT_FALSE(read);
  expectOneReport();
  EXPECT_TRUE(takeDecoderFaults().empty());  // taken once
}

// Readers of one file that decode for one another share a fault latch: a
// fault in one shuts the others, and a second reader faulting in the same
// moment (it was inside the decoder already) is not reported again.
TEST_P(DecoderFaults, ReadersSharingALatchAreShutTogetherAndReportedOnce) {
  const auto latch = std::make_shared<std::atomic<std::uint32_t>>(0);
  MrSIDImage first, second;
  first.m_fileFault = second.m_fileFault = latch;
  ASSERT_TRUE(first.open(path));
  ASSERT_TRUE(second.open(path));
  faultDecodes(1);
  EXPECT_FALSE(readLevelOk(first));
  expectOneReport();
  const int delivered = lti_test::faultsDelivered();
  faultDecodes(1);
  EXPECT_FALSE(readLevelOk(second)) << "the other reader is shut too";
  EXPECT_EQ(lti_test::faultsDelivered(), delivered) << "and never entered";
  EXPECT_FALSE(settleDecoderCall(second, GetParam().reported));
  EXPECT_TRUE(takeDecoderFaults().empty()) << "its own fault in the same moment is not reported again";
  EXPECT_EQ(second.decoderFaultCode(), GetParam().reported) << "its reader is abandoned when closed";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DecoderFaults,
    ::testing::Values(FaultKind{"ProcessorFault", lti_test::Fault::AccessViolation, 0, EXCEPTION_ACCESS_VIOLATION},
                      FaultKind{"RaisedException", lti_test::Fault::RaisedException, 0xE0000BAD, 0xE0000BAD}),
    [](const auto& info) { return std::string(info.param.name); });

// A library that cannot be bound is no fault of the decoder: the open
// raises it to the caller, as before, and nothing is queued.
TEST(DecoderBinding, ABindFailureIsRaisedAgainNotTakenForAFault) {
  takeDecoderFaults();
  MrSIDImage image;
  DWORD code = 0;
  try {
    callDecoder(image, [] { RaiseException(VcppException(ERROR_SEVERITY_ERROR, 126), 0, 0, nullptr); });
  } catch (const StructuredFailure& raised) {
    code = raised.code();
  }
  EXPECT_EQ(code, 0xC06D007Eu);
  EXPECT_EQ(image.decoderFaultCode(), 0u);
  EXPECT_TRUE(takeDecoderFaults().empty());
}

}  // namespace
