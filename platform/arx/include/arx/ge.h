// AcGe geometry: 2D and 3D points and vectors, as values.
#pragma once

#include <cmath>

// Gives 2D and 3D geometry as plain double coordinates, keeping positions apart from
// displacements. Subtracting two points yields a vector, and adding a vector to a point yields a
// point; there is no sum of two points. Distances go through that subtraction and the vector's
// length. Default construction gives zeros, and equality compares components exactly, so computed
// values that differ by rounding are unequal.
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

class AcGePoint2d {
 public:
  constexpr AcGePoint2d() = default;
  constexpr AcGePoint2d(double xValue, double yValue) : x(xValue), y(yValue) {}
  constexpr AcGePoint2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  constexpr AcGePoint2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  constexpr AcGeVector2d operator-(const AcGePoint2d& p) const { return {x - p.x, y - p.y}; }
  // From (1, 2) to (4, 6) the difference is (-3, -4), whose length is 5.
  double distanceTo(const AcGePoint2d& p) const { return (*this - p).length(); }
  constexpr bool operator==(const AcGePoint2d&) const = default;
  static const AcGePoint2d kOrigin;
  double x = 0;  // x coordinate
  double y = 0;  // y coordinate
};
// Defined outside the class because the type is still incomplete inside it; inline lets each
// including source file share one definition.
inline constexpr AcGePoint2d AcGePoint2d::kOrigin{0, 0};

class AcGeVector3d {
 public:
  constexpr AcGeVector3d() = default;
  constexpr AcGeVector3d(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}
  double length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr double dotProduct(const AcGeVector3d& o) const { return x * o.x + y * o.y + z * o.z; }
  // Right-handed: kXAxis crossed with kYAxis gives (0, 0, 1), and swapping the operands negates
  // the result.
  constexpr AcGeVector3d crossProduct(const AcGeVector3d& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  // The unit vector; the zero vector stays zero.
  AcGeVector3d normal() const {
    double l = length();
    // The test prevents dividing by zero. For (0, 3, 4), l is 5 and the result is (0, 0.6, 0.8).
    return l > 0 ? AcGeVector3d(x / l, y / l, z / l) : AcGeVector3d();
  }
  // The tolerance is an absolute length and inclusive. A vector of length 1e-12 counts as zero
  // here, yet normal() still scales it to a unit vector.
  bool isZeroLength(double tolerance = 1e-10) const { return length() <= tolerance; }
  constexpr AcGeVector3d operator+(const AcGeVector3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr AcGeVector3d operator-(const AcGeVector3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr AcGeVector3d operator-() const { return {-x, -y, -z}; }
  constexpr AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  // The divisor must be non-zero; it is not tested here, unlike the length in normal().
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
// The identity of addition: adding it leaves a vector unchanged.
inline constexpr AcGeVector3d AcGeVector3d::kIdentity{0, 0, 0};
inline constexpr AcGeVector3d AcGeVector3d::kXAxis{1, 0, 0};
inline constexpr AcGeVector3d AcGeVector3d::kYAxis{0, 1, 0};
inline constexpr AcGeVector3d AcGeVector3d::kZAxis{0, 0, 1};
// Lets the scalar stand on the left, which a member operator cannot do.
constexpr AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }

class AcGePoint3d {
 public:
  constexpr AcGePoint3d() = default;
  constexpr AcGePoint3d(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}
  constexpr AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  constexpr AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  constexpr AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  AcGePoint3d& operator+=(const AcGeVector3d& v) { return *this = *this + v; }
  // The displacement from kOrigin to this point, for using a position in vector operations such as
  // dotProduct.
  constexpr AcGeVector3d asVector() const { return {x, y, z}; }
  double distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
  constexpr bool operator==(const AcGePoint3d&) const = default;
  static const AcGePoint3d kOrigin;
  double x = 0;  // x coordinate
  double y = 0;  // y coordinate
  double z = 0;  // z coordinate
};
inline constexpr AcGePoint3d AcGePoint3d::kOrigin{0, 0, 0};
