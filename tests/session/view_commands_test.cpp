// Which commands leave deep zoom's hiding of host images in place: view
// commands in their every spelling, and no command that changes the drawing.
#include "session/view_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CommandCase {
  std::string name;       // readable test name
  std::wstring command;   // as the host names it
  bool viewOnly;          // expected
};

class ViewCommandsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ViewCommandsTest, Classifies) { EXPECT_EQ(changesViewOnly(GetParam().command), GetParam().viewOnly); }

INSTANTIATE_TEST_SUITE_P(
    Names, ViewCommandsTest,
    ::testing::Values(CommandCase{"Zoom", L"ZOOM", true}, CommandCase{"LowerCasePan", L"pan", true},
                      CommandCase{"TransparentZoom", L"'ZOOM", true}, CommandCase{"Untranslated", L"_RTZOOM", true},
                      CommandCase{"TransparentUntranslated", L"'_RTPAN", true},
                      CommandCase{"Regen", L"REGEN", true}, CommandCase{"ModelSpaceInLayout", L"MSPACE", true},
                      CommandCase{"ImageShow", L"IMAGESHOW", false}, CommandCase{"Undo", L"U", false},
                      CommandCase{"Plot", L"-PLOT", false}, CommandCase{"Save", L"SAVE", false},
                      CommandCase{"Import", L"MRSIDIMPORT", false}, CommandCase{"ZoomPrefixOnly", L"ZOOMX", false},
                      CommandCase{"Empty", L"", false}, CommandCase{"OnlyApostrophe", L"'", false}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

}  // namespace
