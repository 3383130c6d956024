// The decoder's test hooks: injected failures of create, open and read, and
// the count of live readers.
#include "lti_test_support.h"
#include "image/structured_guard.h"
#include "sidformat/sid_status.h"

namespace ltitest {
namespace {

// Checks the hooks that make the decoder's next creates, opens or reads fail, or raise a fault
// inside them, and the count of live readers. Each test arms a hook, drives a reader through the
// shared helpers, and compares the status, null pointer or guard code with what was armed. The
// hooks are free functions whose pending counts belong to no fixture object, so the order of
// arming, use and reset matters. The parameterized fixture adds a second file to tell a fault
// aimed at one file from one that hits whichever comes next.
class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    writeRaster(dir.file("a.sid"), sampleRaster(20, 10, 1, LTI_DATATYPE_UINT8),
                LTI_DATATYPE_UINT8);
  }
  // Runs even after a failed ASSERT, so a count left unused cannot strike the next test.
  void TearDown() override { lti_test::resetFailures(); }
  testsupport::TempDir dir;
};

TEST_F(Hooks, InjectedOpenFailuresHitTheNextOpensOnly) {
  lti_test::failNextOpens(2);
  for (int i = 0; i < 2; ++i) {
    LT_STATUS status = 0;
    ReaderPtr reader = openReader(dir.file("a.sid"), &status);
    EXPECT_EQ(status, sidformat::kStsInjectedOpenFailure) << "open " << i;
  }
  EXPECT_TRUE(openOk(dir.file("a.sid")));
}

TEST_F(Hooks, InjectedReadFailuresHitTheNextReadsOnly) {
  ReaderPtr reader = openOk(dir.file("a.sid"));
  ASSERT_TRUE(reader);
  lti_test::failNextReads(1);
  EXPECT_EQ(readScene(*reader, 0, 0, 20, 10, 1.0).status, sidformat::kStsInjectedReadFailure);
  // The same reader succeeds here, so an injected failure uses up its count and does not spoil the
  // reader.
  EXPECT_EQ(readScene(*reader, 0, 0, 20, 10, 1.0).status, 0u);
}

TEST_F(Hooks, InjectedCreateFailuresGiveNull) {
  lti_test::failNextCreates(1);
  // A unique_ptr skips its deleter for null, so ReaderRelease never dereferences this one.
  ReaderPtr none(LizardTech::MrSIDImageReader::create());
  EXPECT_FALSE(none);
  ReaderPtr some(LizardTech::MrSIDImageReader::create());
  EXPECT_TRUE(some);
}

TEST_F(Hooks, ResetClearsPendingFailures) {
  lti_test::failNextOpens(3);
  lti_test::failNextReads(3);
  lti_test::failNextCreates(3);
  lti_test::resetFailures();
  // Opening goes through create and initialize, and the read follows, so a leftover failure of any
  // of the three kinds would show.
  ReaderPtr reader = openOk(dir.file("a.sid"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(readScene(*reader, 0, 0, 20, 10, 1.0).status, 0u);
}

TEST_F(Hooks, LiveReadersCountCreatedAndNotReleased) {
  // Only differences from this baseline are compared, so readers alive elsewhere do not matter.
  const int before = lti_test::liveReaders();
  {
    ReaderPtr a(LizardTech::MrSIDImageReader::create());
    ReaderPtr b = openOk(dir.file("a.sid"));
    EXPECT_EQ(lti_test::liveReaders(), before + 2);
    LT_STATUS status = 0;
    ReaderPtr failed = openReader(dir.file("missing.sid"), &status);
    EXPECT_NE(status, 0u);
    EXPECT_EQ(lti_test::liveReaders(), before + 3);  // a failed open still leaves a reader to release
  }
  EXPECT_EQ(lti_test::liveReaders(), before);
  EXPECT_TRUE(lti_test::decodedTilesByLevel(nullptr).empty());
}

// Injected faults: where they strike, how they leave the library, and that
// they strike only the chosen file, as many times as asked.
struct FaultCase {
  const char* name;
  bool atOpen;
  lti_test::Fault kind;
  std::uint32_t code;      // asked for
  std::uint32_t reported;  // what the guard reports
};

class InjectedFaults : public Hooks, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    Hooks::SetUp();
    writeRaster(dir.file("b.sid"), sampleRaster(20, 10, 1, LTI_DATATYPE_UINT8),
                LTI_DATATYPE_UINT8);
  }
  // The guard's code for one open (and, for decode faults, one read) of `file`.
  DWORD strike(const std::string& file) {
    ReaderPtr reader(LizardTech::MrSIDImageReader::create());
    const LizardTech::LTFileSpec spec(wide(file).c_str());
    if (GetParam().atOpen) return guardedCall([&] { reader->initialize(spec); });
    // An ordinary open failure gives 1, which matches neither the 0 of a clean call nor any
    // reported code in the cases.
    if (reader->initialize(spec) != 0) return 1;
    const LizardTech::LTIScene scene(0, 0, 20, 10, 1.0);
    // One band of 20 x 10 one-byte samples takes 200 bytes.
    std::vector<std::uint8_t> plane(200);
    void* planes[] = {plane.data()};
    LizardTech::LTISceneBuffer buffer(reader->getPixelProps(), 20, 10, planes);
    return guardedCall([&] { reader->read(scene, buffer); });
  }
  bool arm(const std::string& file, int count) {
    const FaultCase& c = GetParam();
    return c.atOpen ? lti_test::faultNextOpens(wide(file), count, c.kind, c.code)
                    : lti_test::faultNextDecodes(wide(file), count, c.kind, c.code);
  }
};

TEST_P(InjectedFaults, StrikeTheChosenFileTheNumberOfTimesAsked) {
  const int delivered = lti_test::faultsDelivered();
  ASSERT_TRUE(arm(dir.file("a.sid"), 2));
  // This must not use up a count: both armed faults are still there for the next two strikes, and
  // the fourth call finds none.
  EXPECT_EQ(strike(dir.file("b.sid")), 0u);  // another file
  EXPECT_EQ(strike(dir.file("a.sid")), GetParam().reported);
  // The same file by another path is the same file.
  EXPECT_EQ(strike(dir.path().string() + "/./a.sid"), GetParam().reported);
  EXPECT_EQ(strike(dir.file("a.sid")), 0u);
  EXPECT_EQ(lti_test::faultsDelivered(), delivered + 2);
}

TEST_P(InjectedFaults, ResetClearsThemAndAMissingFileCannotBeChosen) {
  EXPECT_FALSE(arm(dir.file("missing.sid"), 1));
  ASSERT_TRUE(arm(dir.file("a.sid"), 1));
  lti_test::resetFailures();
  EXPECT_EQ(strike(dir.file("a.sid")), 0u);
}

// In the access violation cases the code asked for is 0 and the guard reports the processor's own
// code; a raised exception is reported with the code asked for.
INSTANTIATE_TEST_SUITE_P(
    Kinds, InjectedFaults,
    ::testing::Values(
        FaultCase{"ProcessorFaultAtOpen", true, lti_test::Fault::AccessViolation, 0, EXCEPTION_ACCESS_VIOLATION},
        FaultCase{"RaisedAtOpen", true, lti_test::Fault::RaisedException, 0xE0441234, 0xE0441234},
        FaultCase{"ProcessorFaultAtDecode", false, lti_test::Fault::AccessViolation, 0, EXCEPTION_ACCESS_VIOLATION},
        FaultCase{"RaisedAtDecode", false, lti_test::Fault::RaisedException, 0xC0000094, 0xC0000094}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ltitest
