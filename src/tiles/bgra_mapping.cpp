/*
 * Maps a row in place: alpha bytes alone without a tone table, whole pixels with one.
 */
#include "tiles/bgra_mapping.h"

#include <cstring>

void mapBgraRow(std::uint8_t* row, std::size_t bytes, const BgraMapping& mapping) {
  const bool keepAlpha = mapping.alpha < 0;
  if (mapping.tone == nullptr) {
    if (!keepAlpha)
      for (std::size_t k = 3; k < bytes; k += 4) row[k] = static_cast<std::uint8_t>(mapping.alpha);
    return;
  }
  const ToneTable& t = *mapping.tone;
  // An alpha of -1 wraps to 255 here, unused because keepAlpha then selects p[3].
  const std::uint8_t alpha = static_cast<std::uint8_t>(mapping.alpha);
  // The byte count must be a multiple of 4, as each step accesses a whole pixel.
  for (std::size_t k = 0; k < bytes; k += 4) {
    const std::uint8_t* p = row + k;
    // Read all four, then write all four: one store per pixel.
    const std::uint8_t mapped[4] = {t[p[0]], t[p[1]], t[p[2]], keepAlpha ? p[3] : alpha};
    std::memcpy(row + k, mapped, 4);
  }
}
