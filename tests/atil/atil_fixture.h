// A fixture that gives each test the host's image services as the host
// starts them (built-in codecs only) and a private folder, and checks at the
// end that every file, frame and row iterator a codec made was destroyed.
#pragma once

#include "atil/atil_test_hooks.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

namespace atil_test {
inline void PrintTo(const LiveObjects& live, std::ostream* out) {
  *out << "{files " << live.files << ", frames " << live.frames << ", iterators " << live.iterators << "}";
}
}  // namespace atil_test

namespace atiltest {

// Thread-safety: one test thread.
class AtilFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    atil_test::resetImageServices();
    ASSERT_EQ(atil_test::liveObjects(), kNoneAlive);
  }
  void TearDown() override {
    EXPECT_EQ(atil_test::liveObjects(), kNoneAlive);
    atil_test::resetImageServices();
  }

  static constexpr atil_test::LiveObjects kNoneAlive{0, 0, 0};
  testsupport::TempDir m_dir;  // the test's files
};

}  // namespace atiltest
