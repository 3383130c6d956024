// What the host shows of an image decides where deep zoom works: every way
// the drawing can hide an image, alone and per viewport, and deep zoom's own
// switching told apart from the user's.
#include "tiles/image_shown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownCase {
  std::string name;       // readable test name
  ImageDisplay display;   // the drawing's state
  bool thawedInViewport;  // the viewport's state of the layer
  bool shown;             // expected: anywhere in the drawing
  bool shownInViewport;   // expected: in that viewport
};

class ImageShownTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ImageShownTest, FollowsTheHost) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(hostShowsImage(c.display), c.shown);
  EXPECT_EQ(hostShowsImageInViewport(c.display, c.thawedInViewport), c.shownInViewport);
}

ImageDisplay with(bool visible, bool off, bool frozen, bool show, bool hiddenForDetail, bool option = true) {
  return ImageDisplay{visible, off, frozen, option, show, hiddenForDetail};
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, ImageShownTest,
    ::testing::Values(
        ShownCase{"Plain", with(true, false, false, true, false), true, true, true},
        ShownCase{"LayerOff", with(true, true, false, true, false), true, false, false},
        ShownCase{"LayerFrozen", with(true, false, true, true, false), true, false, false},
        ShownCase{"FrozenInThisViewport", with(true, false, false, true, false), false, true, false},
        ShownCase{"Invisible", with(false, false, false, true, false), true, false, false},
        ShownCase{"ShowImageSwitchedOffByUser", with(true, false, false, false, false), true, false, false},
        ShownCase{"DisplayOptionSwitchedOffByUser", with(true, false, false, true, false, false), true, false, false},
        ShownCase{"DisplayOptionOffWhileHiddenByDeepZoom", with(true, false, false, false, true, false), true, false,
                  false},
        ShownCase{"DisplaySwitchedOffByDeepZoom", with(true, false, false, false, true), true, true, true},
        ShownCase{"HiddenByDeepZoomOnLayerTurnedOff", with(true, true, false, false, true), true, false, false},
        ShownCase{"HiddenByDeepZoomAndFrozenInViewport", with(true, false, false, false, true), false, true, false},
        ShownCase{"InvisibleAndHiddenByDeepZoom", with(false, false, false, false, true), true, false, false}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return info.param.name; });

}  // namespace
