// A placement case as text, shared by the placement fuzz target and the
// import's regression tests, so that a finding is a readable fixture:
//
//   georeferenced originX originY xRes yRot xRot yRes
//   width height
//   insertionX insertionY scaleX scaleY rotationDeg useGeoreference
//   the WKT: the rest of the text, as the decoder reports it
//
// Numbers are read with strtod, so "nan", "-inf", "1e308" and "4.9e-324" all
// reach the placement. A flag is a number; non-zero is true.
#pragma once

#include "plugin/import_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzinput {

struct PlacementInput {
  SidGeoreference geo;
  std::int32_t width = 1, height = 1;  // as an opened file reports them: at least 1
  AcGePoint3d insertionPoint;
  double scaleX = 1, scaleY = 1, rotationDeg = 0;
  bool useGeoreference = true;
  std::string wkt;
};

namespace detail {

// The next number of `text` from `pos`, or false at the end of the numbers.
inline bool nextNumber(const std::string& text, std::size_t& pos, double& out) {
  const char* start = text.c_str() + pos;
  char* end = nullptr;
  out = std::strtod(start, &end);
  if (end == start) return false;
  pos += static_cast<std::size_t>(end - start);
  return true;
}

// A size as the decoder reports it: a whole number of pixels, at least 1.
inline std::int32_t pixelCount(double v) {
  if (!(v >= 1)) return 1;
  return v >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(v);
}

}  // namespace detail

// False when the text holds fewer than the fifteen numbers.
inline bool parsePlacementInput(std::string_view bytes, PlacementInput& in) {
  const std::string text(bytes.data(), std::find(bytes.begin(), bytes.end(), '\0'));
  std::size_t pos = 0;
  double n[15];
  for (double& v : n)
    if (!detail::nextNumber(text, pos, v)) return false;
  in.geo = SidGeoreference{n[0] != 0, n[1], n[2], n[3], n[4], n[5], n[6]};
  in.width = detail::pixelCount(n[7]);
  in.height = detail::pixelCount(n[8]);
  in.insertionPoint = AcGePoint3d(n[9], n[10], 0);
  in.scaleX = n[11];
  in.scaleY = n[12];
  in.rotationDeg = n[13];
  in.useGeoreference = n[14] != 0;
  const std::size_t wktStart = text.find('\n', pos);
  in.wkt = wktStart == std::string::npos ? std::string() : text.substr(wktStart + 1);
  return true;
}

// What a placement must be: four finite corners spanning a parallelogram that
// has not collapsed into a line or a point, in the drawing's own doubles (a
// corner so far out that adding the width to it changes nothing collapses it).
// Empty when sound, else what is wrong.
inline std::string placementFault(const ImportPlacement& p) {
  const double ox = p.origin.x, oy = p.origin.y;
  const double corners[4][2] = {
      {ox, oy}, {ox + p.u.x, oy + p.u.y}, {ox + p.v.x, oy + p.v.y}, {ox + p.u.x + p.v.x, oy + p.u.y + p.v.y}};
  for (const auto& c : corners)
    if (!std::isfinite(c[0]) || !std::isfinite(c[1])) return "a corner is not finite";
  // The edges as the corners give them, scaled to their largest component so
  // that neither the scaling nor the cross product overflows.
  double e1x = corners[1][0] - ox, e1y = corners[1][1] - oy;
  double e2x = corners[2][0] - ox, e2y = corners[2][1] - oy;
  if (!std::isfinite(e1x) || !std::isfinite(e1y) || !std::isfinite(e2x) || !std::isfinite(e2y))
    return "an edge is not finite";
  const double m1 = std::max(std::fabs(e1x), std::fabs(e1y)), m2 = std::max(std::fabs(e2x), std::fabs(e2y));
  if (m1 == 0 || m2 == 0) return "an edge has no length";
  e1x /= m1, e1y /= m1, e2x /= m2, e2y /= m2;
  const double sine = std::fabs(e1x * e2y - e1y * e2x) / (std::hypot(e1x, e1y) * std::hypot(e2x, e2y));
  if (!(sine >= 1e-9)) return "the edges are parallel";
  return {};
}

}  // namespace fuzzinput
