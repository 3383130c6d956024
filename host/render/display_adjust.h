// How the host shows an image's brightness, contrast and fade. Pure functions.
//
// Brightness bends every colour value along a gamma curve and contrast along
// a power curve symmetric about mid-grey 128, each curve's exponent read off
// a few fixed settings and interpolated between them; 50, 50 leaves values as
// they are, contrast 0 makes the image flat grey. Fade makes the image that
// much transparent over what lies beneath (0 opaque, 100 gone).
#pragma once

#include <array>
#include <cstdint>

namespace render {

using ToneTable = std::array<std::uint8_t, 256>;

// The table of a brightness and contrast, each clamped to 0..100.
ToneTable toneTable(int brightness, int contrast);
bool isNeutralTone(int brightness, int contrast);

// The image's opacity for a fade (clamped to 0..100): 255 x (100 - fade) / 100, rounded.
int fadeOpacity(int fade);

}  // namespace render
