// AcGe geometry: the 2D point, as a value.
#pragma once

#include "gevec2d.h"

// Keeps positions apart from displacements: a vector shifts a point to a new point, and the
// difference of two points is the vector whose length distanceTo returns.
class AcGePoint2d {
 public:
  constexpr AcGePoint2d() = default;
  constexpr AcGePoint2d(double xValue, double yValue) : x(xValue), y(yValue) {}
  constexpr AcGePoint2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  constexpr AcGePoint2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  constexpr AcGeVector2d operator-(const AcGePoint2d& p) const { return {x - p.x, y - p.y}; }
  double distanceTo(const AcGePoint2d& p) const { return (*this - p).length(); }
  // Exact, without a tolerance: an x computed as 0.1 + 0.2 does not equal 0.3.
  constexpr bool operator==(const AcGePoint2d&) const = default;
  static const AcGePoint2d kOrigin;
  double x = 0;  // x coordinate
  double y = 0;  // y coordinate
};
inline constexpr AcGePoint2d AcGePoint2d::kOrigin{0, 0};
