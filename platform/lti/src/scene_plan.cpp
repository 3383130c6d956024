#include "scene_plan.h"

#include <algorithm>
#include <cmath>

namespace lti_impl {

namespace {

using sidformat::Status;

constexpr double kMaxOrigin = 1e12;  // beyond any image at any magnification

// Fills one axis: `origin` is the first scene pixel, `ratio` level pixels per scene pixel.
void planAxis(std::int64_t origin, std::int32_t count, double ratio, bool direct, std::int32_t levelSize,
              AxisPlan* axis) {
  axis->lo.resize(static_cast<size_t>(count));
  axis->hi.resize(static_cast<size_t>(count));
  axis->weight.assign(static_cast<size_t>(count), 0.0);
  const auto clampIndex = [levelSize](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, levelSize - 1));
  };
  for (std::int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i);
    if (direct) {
      axis->lo[at] = axis->hi[at] = clampIndex(origin + i);
    } else {
      // Pixel centres aligned: scene centre (origin + i + 0.5) maps to level position pos + 0.5.
      const double pos = (static_cast<double>(origin + i) + 0.5) * ratio - 0.5;
      const double base = std::floor(pos);
      const auto left = static_cast<std::int64_t>(base);
      axis->lo[at] = clampIndex(left);
      axis->hi[at] = clampIndex(left + 1);
      axis->weight[at] = axis->lo[at] == axis->hi[at] ? 0.0 : pos - base;
    }
  }
  axis->first = *std::min_element(axis->lo.begin(), axis->lo.end());
  axis->last = *std::max_element(axis->hi.begin(), axis->hi.end());
  axis->contiguous = true;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i);
    axis->lo[at] -= axis->first;
    axis->hi[at] -= axis->first;
    if (axis->lo[at] != i + axis->lo[0] || axis->weight[at] != 0.0) axis->contiguous = false;
  }
}

}  // namespace

Status planScene(const SceneRequest& r, std::int32_t imageWidth, std::int32_t imageHeight,
                 const sidformat::PyramidLayout& layout, ScenePlan* plan) {
  const double m = r.magnification;
  if (!std::isfinite(m) || m <= 0.0 || m > 1.0) return sidformat::kStsBadMagnification;
  for (double v : {r.col, r.row, r.width, r.height}) {
    if (!std::isfinite(v) || std::fabs(v) > kMaxOrigin) return sidformat::kStsBadSceneSize;
  }
  const double outW = std::round(r.width), outH = std::round(r.height);
  if (outW < 1 || outH < 1 || outW > INT32_MAX || outH > INT32_MAX) return sidformat::kStsBadSceneSize;
  plan->outWidth = static_cast<std::int32_t>(outW);
  plan->outHeight = static_cast<std::int32_t>(outH);

  // The image at this magnification is imageWidth * m by imageHeight * m
  // pixels. A corner inside it is read, even where rounding it would step
  // onto the edge: it then starts at the last pixel, which holds it.
  const double seenW = imageWidth * m, seenH = imageHeight * m;
  if (r.col >= seenW || r.row >= seenH) return sidformat::kStsSceneOutsideImage;
  const auto col = std::min<std::int64_t>(std::llround(r.col), static_cast<std::int64_t>(std::ceil(seenW)) - 1);
  const auto row = std::min<std::int64_t>(std::llround(r.row), static_cast<std::int64_t>(std::ceil(seenH)) - 1);
  if (col + plan->outWidth <= 0 || row + plan->outHeight <= 0) return sidformat::kStsSceneOutsideImage;

  // m = f * 2^e with f in [0.5, 1): exactly 2^-k when f is 0.5, else between levels -e and -e + 1.
  int e = 0;
  const double f = std::frexp(m, &e);
  const bool power = f == 0.5;
  const int finer = power ? 1 - e : -e;
  plan->level = std::min(finer, layout.levelCount() - 1);
  plan->direct = power && plan->level == finer;
  const double ratio = 1.0 / std::ldexp(m, plan->level);  // level pixels per scene pixel, >= 1

  const auto& level = layout.level(plan->level);
  planAxis(col, plan->outWidth, ratio, plan->direct, level.width, &plan->x);
  planAxis(row, plan->outHeight, ratio, plan->direct, level.height, &plan->y);
  return sidformat::kOk;
}

}  // namespace lti_impl

