// Captions in a 5 x 7 pixel font of capitals, digits and a little punctuation,
// so the tool needs no font library. Small letters are drawn as capitals and
// characters the font lacks as '?'.
#pragma once

#include "picture.h"

#include <string>

namespace sidebyside {

// Width in pixels of `text` drawn at `scale` (each font pixel a scale x scale square).
int captionWidth(const std::string& text, int scale);
// Height in pixels of a line at `scale`.
int captionHeight(int scale);

// Draws `text` with its upper-left corner at (x, y) in `ink`, clipped to the picture.
void drawCaption(const std::string& text, int x, int y, int scale, std::uint8_t ink, Picture* picture);

}  // namespace sidebyside
