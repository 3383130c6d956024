// The affine placement of an image's upper-left pixel centre, and its WKT.
#pragma once

#include <string>

namespace LizardTech {

// The affine placement of the upper-left pixel centre, and the WKT.
class LTIGeoCoord {
 public:
  LTIGeoCoord() = default;
  LTIGeoCoord(double x, double y, double xRes, double yRes, double xRot, double yRot, const char* wkt)
      : m_x(x), m_y(y), m_xRes(xRes), m_yRes(yRes), m_xRot(xRot), m_yRot(yRot), m_wkt(wkt ? wkt : "") {}
  double getX() const { return m_x; }
  double getY() const { return m_y; }
  double getXRes() const { return m_xRes; }
  double getYRes() const { return m_yRes; }
  double getXRot() const { return m_xRot; }
  double getYRot() const { return m_yRot; }
  // Null when the file carries no WKT.
  const char* getWKT() const { return m_wkt.empty() ? nullptr : m_wkt.c_str(); }

 private:
  double m_x = 0, m_y = 0;        // upper-left position
  double m_xRes = 1, m_yRes = 1;  // pixel steps
  double m_xRot = 0, m_yRot = 0;  // rotation terms
  std::string m_wkt;              // coordinate system, may be empty
};

}  // namespace LizardTech
