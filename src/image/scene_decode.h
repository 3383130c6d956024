// The decode step shared by the image's reads: one scene through the
// decoder into band planes, converted to RGBA.
#pragma once

#include "lti_scene.h"

#include <cstddef>
#include <cstdint>

class MrSIDImage;
namespace LizardTech {
class LTIScene;
}

// Decodes `scene` (cols x rows pixels) of the open `image` and converts it
// into `rgba`: rows of cols x 4 bytes, `rgbaRowBytes` apart (0: end to end).
// False on any failure, a fault inside the decoder included, silently.
bool decodeScene(MrSIDImage& image, const LizardTech::LTIScene& scene, std::int32_t cols, std::int32_t rows,
                 std::uint8_t* rgba, std::size_t rgbaRowBytes = 0);
