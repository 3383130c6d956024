// -IMAGEATTACH of a .sid file while the decoder faults inside itself: a fault
// at open fails the attach, one in a strip leaves that strip's rows undrawn
// as a failed strip does; either way the file is named once on the command
// line, the host goes on with the next command, and the file attaches again.
#include "host_run.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

namespace {

struct AttachFault {
  const char* name;
  const char* directive;  // DECODERFAULT's site, count and kind
  const char* reported;   // the code the line shows
  bool attaches;          // the faulted attach still makes an image
};

class AttachDecoderFault : public ::testing::TestWithParam<AttachFault> {
 protected:
  testsupport::TempDir dir;
};

TEST_P(AttachDecoderFault, FailsCleanlyNamesTheFileAndTheHostGoesOn) {
  testsupport::writePatternSid(dir, "first.sid", 300, 200, 3);
  testsupport::writePatternSid(dir, "hit.sid", 300, 600, 3);
  const std::string first = dir.file("first.sid"), hit = dir.file("hit.sid");
  const std::string output = testsupport::runHost(
      dir, "--virtual-clock",
      std::string("NEW\nARX LOAD ") + VELTRANE_PLUGIN_PATH + "\n-IMAGEATTACH " + first +
          " 0,0 1\n"  // the plug-in binds the decoder
          "DECODERFAULT " + GetParam().directive + " " + hit + "\n-IMAGEATTACH " + hit + " 400,0 1\nGETVAR CMDACTIVE\n" +
          "-IMAGEATTACH " + hit + " 800,0 1\n");

  const std::string line = "Veltrane: the decoder failed on " + hit + " (exception 0x" + GetParam().reported +
                           "); deep zoom is off for this image.";
  const std::size_t attach = output.find("Command: -IMAGEATTACH " + hit + " 400,0 1\n");
  const std::size_t next = output.find("Command: GETVAR CMDACTIVE\nCMDACTIVE = 0\n");
  ASSERT_NE(attach, std::string::npos) << output;
  ASSERT_NE(next, std::string::npos) << output;
  const std::string faulted = output.substr(attach, next - attach);
  EXPECT_NE(faulted.find(line), std::string::npos) << output;
  EXPECT_EQ(output.find(line), output.rfind(line)) << "named more than once\n" << output;
  EXPECT_EQ(faulted.find("Image hit attached") != std::string::npos, GetParam().attaches) << output;
  if (!GetParam().attaches) {
    EXPECT_NE(faulted.find("-IMAGEATTACH: cannot load " + hit), std::string::npos) << output;
  }
  // Each attach opens the file afresh: the next one reads it whole.
  EXPECT_NE(output.find(std::string("Image hit") + (GetParam().attaches ? "_2" : "") + " attached: 300 x 600 pixels at (800, 0)."),
            std::string::npos)
      << output;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AttachDecoderFault,
    ::testing::Values(AttachFault{"ProcessorFaultAtOpen", "OPEN 1 AV", "C0000005", false},
                      AttachFault{"RaisedAtOpen", "OPEN 1 0xE0001234", "E0001234", false},
                      AttachFault{"ProcessorFaultInAStrip", "DECODE 1 AV", "C0000005", true},
                      AttachFault{"RaisedInAStrip", "DECODE 1 0xC0000094", "C0000094", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
