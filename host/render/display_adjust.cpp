#include "display_adjust.h"

#include <algorithm>
#include <cmath>

namespace render {

ToneTable toneTable(int brightness, int contrast) {
  brightness = std::clamp(brightness, 0, 100);
  contrast = std::clamp(contrast, 0, 100);
  ToneTable table{};
  for (int n = 0; n < 256; ++n) {
    double value = (n - 127.5) * contrast / 50.0 + 127.5 + (brightness - 50) * 2.55;
    table[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
  }
  return table;
}

bool isNeutralTone(int brightness, int contrast) { return brightness == 50 && contrast == 50; }

int fadeOpacity(int fade) {
  fade = std::clamp(fade, 0, 100);
  return (255 * (100 - fade) + 50) / 100;
}

}  // namespace render
