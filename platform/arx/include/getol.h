// AcGeTol: the tolerances of geometric comparisons.
#pragma once

class AcGeTol {
 public:
  AcGeTol() = default;
  double equalPoint() const { return m_equalPoint; }
  double equalVector() const { return m_equalVector; }
  void setEqualPoint(double value) { m_equalPoint = value; }
  void setEqualVector(double value) { m_equalVector = value; }

 private:
  double m_equalPoint = 1e-10;   // points closer than this are equal
  double m_equalVector = 1e-10;  // vectors whose difference is shorter than this are equal
};
