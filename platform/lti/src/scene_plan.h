// Where each pixel of a scene comes from: the pyramid level that serves the
// magnification, the window of that level the scene needs, and for every
// output column and row the source samples and bilinear weight. Pure.
#pragma once

#include "sidformat/pyramid_layout.h"
#include "sidformat/sid_status.h"

#include <cstdint>
#include <vector>

namespace lti_impl {

// One axis of the plan. Source indices are relative to the window's start.
struct AxisPlan {
  std::int32_t first = 0;           // window start, in level pixels
  std::int32_t last = 0;            // window end (inclusive), in level pixels
  std::vector<std::int32_t> lo;     // per output pixel: the nearer-left/upper source sample
  std::vector<std::int32_t> hi;     // per output pixel: the other source sample (equal to lo at an edge)
  std::vector<double> weight;       // per output pixel: the share of `hi`, in [0, 1)
  bool contiguous = false;          // lo[i] == lo[0] + i and every weight is 0: a straight copy
};

struct ScenePlan {
  int level = 0;              // the level decoded
  bool direct = false;        // the magnification is this level's own: samples copy, no blending
  std::int32_t outWidth = 0;  // scene columns
  std::int32_t outHeight = 0; // scene rows
  AxisPlan x;                 // columns
  AxisPlan y;                 // rows
};

// A scene (upper-left col/row, size, magnification) of a width x height image.
struct SceneRequest {
  double col, row;       // upper-left corner, pixels at the magnification
  double width, height;  // size, pixels at the magnification
  double magnification;  // in (0, 1]
};

// Checks the request and plans it; a non-zero status when the request is
// invalid or the scene lies wholly outside the image.
sidformat::Status planScene(const SceneRequest& request, std::int32_t imageWidth, std::int32_t imageHeight,
                            const sidformat::PyramidLayout& layout, ScenePlan* plan);

}  // namespace lti_impl
