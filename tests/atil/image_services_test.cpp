// The host's image services: codec registration, removal and the switch that
// puts registered codecs to use in the host's image loading.
#include "atil/host_image_loader.h"
#include "atil/image_services.h"
#include "atil_fixture.h"
#include "test_codec.h"

#include <vector>

namespace atiltest {
namespace {

using atil_test::Refusal;

class ImageServicesTest : public AtilFixture {
 protected:
  // Asks for the services at each call and keeps no pointer, so a test sees the state after any
  // reset or switch it has made.
  AdHostImageAppServices& services() {
    AdHostImageAppServices* found = getAdHostImageAppServices();
    if (found == nullptr) ADD_FAILURE() << "no image services";
    return *found;
  }
  // Loads the test image with whatever codecs are in use.
  atil_host::LoadStatus loadTestImage() {
    atil_host::HostImage image;
    return atil_host::loadHostImage({m_dir.wfile("image.tst")}, image);
  }
  // The names in list order, taken as a copy, so that a test can compare the list before and after
  // a change.
  std::vector<std::string> names() {
    std::vector<std::string> list;
    for (const atil_test::RegisteredCodec& codec : atil_test::registeredCodecs()) list.push_back(codec.formatName);
    return list;
  }

  void SetUp() override {
    // The override replaces the fixture's own set-up, which would not run without this call.
    AtilFixture::SetUp();
    ASSERT_TRUE(writeTestImage(m_dir.file("image.tst"), 4, 4, 8));
  }
};

TEST_F(ImageServicesTest, BuiltInCodecsComeFirstAndPlugInCodecsFollowInOrder) {
  std::vector<atil_test::RegisteredCodec> start = atil_test::registeredCodecs();
  // An ASSERT, because the lines below index both entries.
  ASSERT_EQ(start.size(), 2u);
  EXPECT_EQ(start[0].formatName, "BMP");
  EXPECT_EQ(start[1].formatName, "PNG");
  EXPECT_TRUE(start[0].builtIn && start[0].enabled && start[1].builtIn && start[1].enabled);

  TestCodec first({.name = u"First"}), second({.name = u"Second"});
  EXPECT_TRUE(services().registerFormatCodec(first));
  EXPECT_TRUE(services().registerFormatCodec(second));
  EXPECT_EQ(names(), (std::vector<std::string>{"BMP", "PNG", "First", "Second"}));
  EXPECT_EQ(atil_test::lastRefusal(), Refusal::kNone);

  EXPECT_TRUE(services().unregisterFormatCodec(first));
  // A second removal finds nothing and says so, without disturbing the other entries.
  EXPECT_FALSE(services().unregisterFormatCodec(first));
  EXPECT_EQ(names(), (std::vector<std::string>{"BMP", "PNG", "Second"}));
  // Built-in codecs stay in the list even when the caller holds the very object.
  EXPECT_FALSE(services().unregisterFormatCodec(*atil_test::builtInCodec("BMP")));
}

// Walks one codec through every state: registered but off, on, off again, and removed while on.
TEST_F(ImageServicesTest, RegisteredCodecReadsFilesOnlyWhileEnabled) {
  TestCodec codec;
  ASSERT_TRUE(services().registerFormatCodec(codec));
  EXPECT_FALSE(atil_test::registeredCodecs().back().enabled);
  EXPECT_EQ(loadTestImage(), atil_host::LoadStatus::kNotRecognised);
  // A codec that is off is skipped altogether and not merely overruled after being asked.
  EXPECT_EQ(codec.recogniseCalls(), 0);

  services().enableRegisteredCodecs(true);
  EXPECT_EQ(loadTestImage(), atil_host::LoadStatus::kOk);

  // A codec registered after the switch waits for the next one.
  TestCodec later({.name = u"Later"});
  // Registering does not inherit the switch's present position: this codec stays off although the
  // first one is on.
  ASSERT_TRUE(services().registerFormatCodec(later));
  EXPECT_FALSE(atil_test::registeredCodecs().back().enabled);

  services().enableRegisteredCodecs(false);
  EXPECT_EQ(loadTestImage(), atil_host::LoadStatus::kNotRecognised);
  // Switching off touches plug-ins only, so afterwards the enabled entries are exactly the
  // built-in ones.
  for (const atil_test::RegisteredCodec& entry : atil_test::registeredCodecs())
    EXPECT_EQ(entry.enabled, entry.builtIn) << entry.formatName;

  // Switched on again so that the final failure can come only from the removals. Both codecs must
  // go, since the later one reads the same format and would load the file in the first one's
  // place.
  services().enableRegisteredCodecs(true);
  ASSERT_TRUE(services().unregisterFormatCodec(codec));
  ASSERT_TRUE(services().unregisterFormatCodec(later));
  EXPECT_EQ(loadTestImage(), atil_host::LoadStatus::kNotRecognised);
}

// One codec the host must turn away, paired with the reason it must report.
struct RefusalCase {
  const char* what;             // why the codec is refused
  TestCodecBehaviour codec;     // the codec offered
  Refusal refusal;              // the reason the host gives
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }
};

class RegistrationRefusal : public ImageServicesTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RegistrationRefusal, LeavesTheListAsItWas) {
  // Given a name of its own, so that cases which keep the default name are refused for their own
  // fault and not as duplicates.
  TestCodec registered({.name = u"Taken"});
  ASSERT_TRUE(services().registerFormatCodec(registered));
  std::vector<std::string> before = names();

  TestCodec offered(GetParam().codec);
  EXPECT_FALSE(services().registerFormatCodec(offered));
  EXPECT_EQ(atil_test::lastRefusal(), GetParam().refusal);
  EXPECT_EQ(names(), before);
  // A refused codec must not be half registered, so there is nothing to remove.
  EXPECT_FALSE(services().unregisterFormatCodec(offered));
}

// The duplicates differ from the listed names in case alone, "bmp" against "BMP" and "TAKEN"
// against "Taken", so names must be compared without regard to case. An empty name makes the codec
// write nothing when asked for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationRefusal,
    ::testing::Values(RefusalCase{"NoName", {.name = u""}, Refusal::kNoFormatName},
                      RefusalCase{"BuiltInName", {.name = u"bmp"}, Refusal::kDuplicateFormatName},
                      RefusalCase{"PlugInName", {.name = u"TAKEN"}, Refusal::kDuplicateFormatName},
                      RefusalCase{"OtherVersion", {.interfaceVersion = 2}, Refusal::kUnsupportedVersion},
                      RefusalCase{"CannotRead", {.canRead = 0}, Refusal::kCannotReadRows},
                      RefusalCase{"NoRows", {.readsRows = 0}, Refusal::kCannotReadRows}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.what); });

// The object's name is taken too, by itself, yet the reason given is the more exact one: the same
// codec and not just the same name.
TEST_F(ImageServicesTest, SameCodecTwiceIsRefused) {
  TestCodec codec;
  ASSERT_TRUE(services().registerFormatCodec(codec));
  EXPECT_FALSE(services().registerFormatCodec(codec));
  EXPECT_EQ(atil_test::lastRefusal(), Refusal::kAlreadyRegistered);
  // Two built-in codecs and one copy of this one.
  EXPECT_EQ(names().size(), 3u);
}

// The forced refusal is used up by one attempt. The same codec then registers, which also sets the
// last refusal back to none.
TEST_F(ImageServicesTest, ForcedRefusalAppliesToTheNextRegistrationOnly) {
  TestCodec codec;
  atil_test::refuseNextRegistration();
  EXPECT_FALSE(services().registerFormatCodec(codec));
  EXPECT_EQ(atil_test::lastRefusal(), Refusal::kForced);
  EXPECT_EQ(names().size(), 2u);
  EXPECT_TRUE(services().registerFormatCodec(codec));
  EXPECT_EQ(atil_test::lastRefusal(), Refusal::kNone);
}

// The services pointer may be null, so callers have to test it before use. Resetting undoes that
// state as well as the list.
TEST_F(ImageServicesTest, ServicesCanBeAbsentAndResetBringsThemBack) {
  atil_test::setServicesAvailable(false);
  EXPECT_EQ(getAdHostImageAppServices(), nullptr);
  atil_test::resetImageServices();
  EXPECT_NE(getAdHostImageAppServices(), nullptr);
}

TEST_F(ImageServicesTest, ResetDropsPlugInCodecs) {
  TestCodec codec;
  ASSERT_TRUE(services().registerFormatCodec(codec));
  // The codec object is still alive here; the reset only takes it off the host's list.
  atil_test::resetImageServices();
  EXPECT_EQ(names(), (std::vector<std::string>{"BMP", "PNG"}));
}

}  // namespace
}  // namespace atiltest
