// How the host shows an image's brightness, contrast and fade. Pure functions.
//
// Brightness shifts every colour value by (brightness - 50) x 2.55, contrast
// stretches it about mid-grey by contrast / 50, and the result is rounded
// and clamped to 0..255; 50, 50 leaves values as they are. Fade makes the
// image that much transparent over what lies beneath (0 opaque, 100 gone).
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
