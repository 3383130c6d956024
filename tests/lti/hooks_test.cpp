// The decoder's test hooks: injected failures of create, open and read, and
// the count of live readers.
#include "lti_test_support.h"
#include "sidformat/sid_status.h"

namespace ltitest {
namespace {

class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    writeRaster(dir.file("a.sid"), sampleRaster(20, 10, 1, LizardTech::LTI_DATATYPE_UINT8),
                LizardTech::LTI_DATATYPE_UINT8);
  }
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
  EXPECT_EQ(readScene(*reader, 0, 0, 20, 10, 1.0).status, 0u);
}

TEST_F(Hooks, InjectedCreateFailuresGiveNull) {
  lti_test::failNextCreates(1);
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
  ReaderPtr reader = openOk(dir.file("a.sid"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(readScene(*reader, 0, 0, 20, 10, 1.0).status, 0u);
}

TEST_F(Hooks, LiveReadersCountCreatedAndNotReleased) {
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

}  // namespace
}  // namespace ltitest
