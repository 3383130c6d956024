// Viewports: windows of a layout onto model space.
//
// A viewport lies in a layout's paper space at centerPoint, width x height
// paper units, and shows the model-space view viewCenter (relative to
// viewTarget), viewHeight model units high, turned by twistAngle. number()
// is 1 for the layout's own paper-space viewport (the first viewport of the
// layout) and 2, 3, ... for the others in the layout's order, while the
// layout is current; -1 otherwise. Thread-safety: main thread only.
#pragma once

#include "dbmain.h"
#include "gept2d.h"
#include "gept3d.h"

class AcDbViewport : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbViewport);
  Adesk::Int16 number() const;
  AcGePoint3d centerPoint() const { return m_center; }
  void setCenterPoint(const AcGePoint3d& point);
  double width() const { return m_width; }
  void setWidth(double width);
  double height() const { return m_height; }
  void setHeight(double height);
  AcGePoint2d viewCenter() const { return m_viewCenter; }
  void setViewCenter(const AcGePoint2d& point);
  AcGePoint3d viewTarget() const { return m_viewTarget; }
  void setViewTarget(const AcGePoint3d& point);
  double viewHeight() const { return m_viewHeight; }
  void setViewHeight(double height);
  double twistAngle() const { return m_twist; }
  void setTwistAngle(double angle);

  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  AcGePoint3d m_center;        // paper-space centre
  double m_width = 0;          // paper-space width
  double m_height = 0;         // paper-space height
  AcGePoint2d m_viewCenter;    // model view centre, relative to the target
  AcGePoint3d m_viewTarget;    // model view target
  double m_viewHeight = 0;     // model units shown from bottom to top
  double m_twist = 0;          // view twist in radians
};
