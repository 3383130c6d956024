// Deep zoom's detail against the host's own drawing of the same pixels, for a
// table of brightness, contrast and fade settings: the detail composed by the
// plug-in and drawn as the host draws transients must equal the host's
// full-resolution copy drawn with the entity's adjustments, within 1 a
// channel, so that the picture keeps its tone when the detail arrives.
#include "render/canvas.h"
#include "render/display_adjust.h"
#include "render/draw_picture.h"
#include "render/picture.h"
#include "render/view_transform.h"
#include "tiles/cached_tile.h"
#include "tiles/compose_tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Setting {
  const char* name;
  int brightness, contrast, fade;
  int scale;  // screen pixels per source pixel
};
// Enlarged, an interpolated value that falls on a tie may round either way
// in the two samplers, which a steep curve then magnifies; so the steep
// settings are compared where one screen pixel is one source pixel.

std::ostream& operator<<(std::ostream& out, const Setting& s) {
  return out << s.brightness << "/" << s.contrast << "/" << s.fade << " at " << s.scale << "x";
}

class DetailMatchesHost : public ::testing::TestWithParam<Setting> {
 protected:
  static constexpr int kWidth = 48, kHeight = 32;

  // A small image with smooth ramps and noise, so that every part of the
  // curves is crossed: its pixels as the decoder and the host's copy hold them.
  static OrvelleCore::CachedTile image() {
    OrvelleCore::CachedTile tile;
    tile.width = kWidth;
    tile.height = kHeight;
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int noise = static_cast<int>(random() % 64);
        tile.pixels.push_back(static_cast<std::uint8_t>(x * 255 / (kWidth - 1)));
        tile.pixels.push_back(static_cast<std::uint8_t>(y * 255 / (kHeight - 1)));
        tile.pixels.push_back(static_cast<std::uint8_t>((x + y) % 4 == 0 ? 255 - noise : noise * 3));
        tile.pixels.push_back(255);
      }
    return tile;
  }
};

TEST_P(DetailMatchesHost, WithinOneAChannel) {
  const Setting s = GetParam();
  const OrvelleCore::CachedTile tile = image();
  const int screenW = kWidth * s.scale, screenH = kHeight * s.scale;
  const render::Rgb background{30, 160, 90};
  const render::ViewTransform transform = render::anchoredTransform(0, 0, 0, screenH, s.scale);
  const render::Placement placement{0, 0, kWidth, 0, 0, kHeight};  // one drawing unit a source pixel

  // The host's own copy, at full resolution, with the entity's adjustments.
  render::Canvas host(screenW, screenH, background);
  const render::ToneTable tones = render::toneTable(s.brightness, s.contrast);
  render::PictureStyle hostStyle;
  hostStyle.tones = render::isNeutralTone(s.brightness, s.contrast) ? nullptr : &tones;
  hostStyle.opacity = render::fadeOpacity(s.fade);
  hostStyle.alpha = render::AlphaUse::kIgnore;
  render::drawPicture(host, host.bounds(), transform,
                      {tile.pixels.data(), kWidth, kHeight, render::ChannelOrder::kRgba, false}, placement, hostStyle);

  // The detail: composed to its size on screen, drawn as a transient (8-bit
  // transparency when faded, else opaque).
  const ComposedPixels composed =
      composeTile(tile, screenW, screenH, s.brightness, s.contrast, s.fade);
  ASSERT_EQ(composed.size(), static_cast<std::size_t>(screenW) * screenH * 4);
  render::Canvas detail(screenW, screenH, background);
  render::PictureStyle detailStyle;
  detailStyle.alpha = s.fade > 0 ? render::AlphaUse::kBlend : render::AlphaUse::kIgnore;
  render::drawPicture(detail, detail.bounds(), transform,
                      {composed.data(), screenW, screenH, render::ChannelOrder::kBgra, true}, placement, detailStyle);

  int worst = 0;
  for (int y = 0; y < screenH; ++y)
    for (int x = 0; x < screenW; ++x) {
      const render::Rgb a = host.at(x, y), b = detail.at(x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, DetailMatchesHost,
                         ::testing::Values(Setting{"Neutral", 50, 50, 0, 2}, Setting{"Brighter", 75, 50, 0, 2},
                                           Setting{"Darker", 20, 50, 0, 1}, Setting{"MoreContrast", 50, 90, 0, 1},
                                           Setting{"LessContrast", 50, 10, 0, 1}, Setting{"NoContrast", 50, 0, 0, 1},
                                           Setting{"FadeAlone", 50, 50, 30, 2}, Setting{"AllThree", 80, 20, 30, 1},
                                           Setting{"Extremes", 100, 100, 99, 1}, Setting{"BetweenKnots", 63, 37, 55, 1}),
                         [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

}  // namespace
