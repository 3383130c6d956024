// Turns the decoded window of a level into the scene's band planes: a
// straight copy at a level's own magnification, bilinear blending otherwise.
#pragma once

#include "scene_plan.h"

#include <cstdint>

namespace lti_impl {

// `window` holds the plan's window band after band (each windowWidth x
// windowHeight samples); out[b] receives outWidth x outHeight samples of band b.
void renderScene(int dataType, std::uint16_t bands, const std::uint8_t* window, const ScenePlan& plan,
                 void* const* out);

}  // namespace lti_impl
