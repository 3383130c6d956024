// AcGe geometry: a 4 x 4 transformation of 3D space, as a value.
#pragma once

#include "gept3d.h"
#include "gevec3d.h"

#include <cmath>
#include <utility>

// Maps 3D points by a 4 x 4 matrix acting on column vectors, so a product applies its right-hand
// factor first. Each setter starts again from the identity and discards the earlier value, so
// transformations are combined by multiplying, not by successive setter calls. Products and
// inverses are new matrices; the operands stay unchanged.
class AcGeMatrix3d {
 public:
  AcGeMatrix3d() { setToIdentity(); }
  static const AcGeMatrix3d kIdentity;

  AcGeMatrix3d& setToIdentity() {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) entry[r][c] = r == c ? 1 : 0;
    return *this;
  }
  AcGeMatrix3d& setToTranslation(const AcGeVector3d& v) {
    setToIdentity();
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
  }
  // The translation keeps the center fixed: with scale 2 and center.x 3 it is 3 * (1 - 2) = -3, so
  // x = 3 maps to 2 * 3 - 3 = 3.
  AcGeMatrix3d& setToScaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin) {
    setToIdentity();
    for (int i = 0; i < 3; ++i) entry[i][i] = scale;
    entry[0][3] = center.x * (1 - scale);
    entry[1][3] = center.y * (1 - scale);
    entry[2][3] = center.z * (1 - scale);
    return *this;
  }
  AcGeMatrix3d operator*(const AcGeMatrix3d& other) const {
    AcGeMatrix3d product;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += entry[r][k] * other.entry[k][c];
        product.entry[r][c] = sum;
      }
    return product;
  }
  // The inverse; the identity for a singular matrix (as the geometry library
  // leaves such a matrix alone).
  AcGeMatrix3d inverse() const {
    // Gauss-Jordan elimination: the identity starts in the right half and becomes the inverse as
    // the left half is reduced to the identity.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? entry[r][c] : (c - 4 == r ? 1 : 0);
    for (int c = 0; c < 4; ++c) {
      // Taking the largest entry left in the column avoids dividing by a zero or tiny diagonal
      // entry.
      int pivot = c;
      for (int r = c + 1; r < 4; ++r)
        if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
      if (std::fabs(a[pivot][c]) < 1e-300) return AcGeMatrix3d();
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
      // Copied first, because the division overwrites a[c][c] when k reaches c.
      double scale = a[c][c];
      for (int k = 0; k < 8; ++k) a[c][k] /= scale;
      for (int r = 0; r < 4; ++r) {
        if (r == c) continue;
        double factor = a[r][c];
        for (int k = 0; k < 8; ++k) a[r][k] -= factor * a[c][k];
      }
    }
    AcGeMatrix3d result;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) result.entry[r][c] = a[r][c + 4];
    return result;
  }

  double entry[4][4];  // row-major; the last column holds the translation
};

inline const AcGeMatrix3d AcGeMatrix3d::kIdentity{};

inline AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p) {
  double w = m.entry[3][0] * p.x + m.entry[3][1] * p.y + m.entry[3][2] * p.z + m.entry[3][3];
  // A zero w leaves the coordinates undivided; affine matrices give w = 1.
  if (w == 0) w = 1;
  return AcGePoint3d((m.entry[0][0] * p.x + m.entry[0][1] * p.y + m.entry[0][2] * p.z + m.entry[0][3]) / w,
                     (m.entry[1][0] * p.x + m.entry[1][1] * p.y + m.entry[1][2] * p.z + m.entry[1][3]) / w,
                     (m.entry[2][0] * p.x + m.entry[2][1] * p.y + m.entry[2][2] * p.z + m.entry[2][3]) / w);
}
