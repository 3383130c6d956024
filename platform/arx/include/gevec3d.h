// AcGe geometry: the 3D vector, as a value.
#pragma once

#include "adesk.h"
#include "gegbl.h"
#include "getol.h"

#include <cmath>

// Supplies the displacement arithmetic that the 3D points build on. Both normal() and
// isZeroLength() start from length() but draw the line differently: one divides for a length above
// exactly zero, the other accepts lengths up to a tolerance. A vector of length 1e-12 is therefore
// zero under a default AcGeTol, yet still normalizes to a unit vector.
class AcGeVector3d {
 public:
  constexpr AcGeVector3d() = default;
  constexpr AcGeVector3d(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}
  double length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr double dotProduct(const AcGeVector3d& o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr AcGeVector3d crossProduct(const AcGeVector3d& o) const {
    // Right-handed: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping the operands flips the
    // sign.
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  // The unit vector; the zero vector stays zero.
  AcGeVector3d normal() const {
    double l = length();
    return l > 0 ? AcGeVector3d(x / l, y / l, z / l) : AcGeVector3d();
  }
  // The comparison includes equality, so the exact zero vector passes even with a tolerance of 0.
  Adesk::Boolean isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const { return length() <= tol.equalVector(); }
  constexpr AcGeVector3d operator+(const AcGeVector3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr AcGeVector3d operator-(const AcGeVector3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr AcGeVector3d operator-() const { return {-x, -y, -z}; }
  constexpr AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  constexpr bool operator==(const AcGeVector3d&) const = default;
  static const AcGeVector3d kIdentity;
  static const AcGeVector3d kXAxis;
  static const AcGeVector3d kYAxis;
  static const AcGeVector3d kZAxis;
  double x = 0;  // x component
  double y = 0;  // y component
  double z = 0;  // z component
};
inline constexpr AcGeVector3d AcGeVector3d::kIdentity{0, 0, 0};
inline constexpr AcGeVector3d AcGeVector3d::kXAxis{1, 0, 0};
inline constexpr AcGeVector3d AcGeVector3d::kYAxis{0, 1, 0};
inline constexpr AcGeVector3d AcGeVector3d::kZAxis{0, 0, 1};
constexpr AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }
