// AcGe geometry: the 2D vector, as a value.
#pragma once

#include <cmath>

class AcGeVector2d {
 public:
  constexpr AcGeVector2d() = default;
  constexpr AcGeVector2d(double xValue, double yValue) : x(xValue), y(yValue) {}
  double length() const { return std::hypot(x, y); }
  constexpr AcGeVector2d operator+(const AcGeVector2d& o) const { return {x + o.x, y + o.y}; }
  constexpr AcGeVector2d operator-(const AcGeVector2d& o) const { return {x - o.x, y - o.y}; }
  constexpr AcGeVector2d operator*(double s) const { return {x * s, y * s}; }
  constexpr bool operator==(const AcGeVector2d&) const = default;
  double x = 0;  // x component
  double y = 0;  // y component
};
