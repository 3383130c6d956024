// AcGe geometry: the 3D point, as a value.
#pragma once

#include "gevec3d.h"

// Moves positions by vectors and measures between them; + and - return new values, while +=
// changes the point in place.
class AcGePoint3d {
 public:
  constexpr AcGePoint3d() = default;
  constexpr AcGePoint3d(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}
  constexpr AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  constexpr AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  // Runs from p to this point: (5, 0, 0) - (2, 0, 0) gives (3, 0, 0).
  constexpr AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  AcGePoint3d& operator+=(const AcGeVector3d& v) { return *this = *this + v; }
  constexpr AcGeVector3d asVector() const { return {x, y, z}; }
  double distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
  constexpr bool operator==(const AcGePoint3d&) const = default;
  static const AcGePoint3d kOrigin;
  double x = 0;  // x coordinate
  double y = 0;  // y coordinate
  double z = 0;  // z coordinate
};
// Defined after the class because a constexpr object needs the complete type.
inline constexpr AcGePoint3d AcGePoint3d::kOrigin{0, 0, 0};
