// Viewports: windows of a layout onto model space.
//
// A viewport lies in a layout's paper space at centerPoint, width x height
// paper units, and shows the model-space view viewCenter (relative to
// viewTarget), viewHeight model units high, turned by twistAngle. number()
// is 1 for the layout's own paper-space viewport (the first viewport of the
// layout) and 2, 3, ... for the others in the layout's order, while the
// layout is current; -1 otherwise. Thread-safety: main thread only.
#pragma once

#include "dbidar.h"
#include "dbmain.h"
#include "gept2d.h"
#include "gept3d.h"

#include <vector>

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

  // Layers frozen in this viewport only (acedVPLayer, VPLAYER).
  bool isLayerFrozenInViewport(const AcDbObjectId& layerId) const;
  Acad::ErrorStatus getFrozenLayerList(AcDbObjectIdArray& ids) const;
  Acad::ErrorStatus freezeLayersInViewport(const AcDbObjectIdArray& layerIds);
  Acad::ErrorStatus thawLayersInViewport(const AcDbObjectIdArray& layerIds);
  Acad::ErrorStatus thawAllLayersInViewport();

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
  std::vector<AcDbObjectId> m_frozenLayers;  // layers frozen in this viewport, in the order frozen
};

// A straight line segment from startPoint to endPoint, drawn one pixel wide
// in its layer's colour.
class AcDbLine : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLine);
  AcDbLine();
  AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end);
  AcGePoint3d startPoint() const { return m_start; }
  Acad::ErrorStatus setStartPoint(const AcGePoint3d& point);
  AcGePoint3d endPoint() const { return m_end; }
  Acad::ErrorStatus setEndPoint(const AcGePoint3d& point);
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  AcGePoint3d m_start;  // first end
  AcGePoint3d m_end;    // second end
};

// A filled triangle or quadrilateral. Its corners are taken in the classic
// order: 0, 1, 3, 2 round the outline (the third and fourth corners of a
// triangle are the same point).
class AcDbSolid : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbSolid);
  AcDbSolid();
  AcDbSolid(const AcGePoint3d& pt0, const AcGePoint3d& pt1, const AcGePoint3d& pt2);
  AcDbSolid(const AcGePoint3d& pt0, const AcGePoint3d& pt1, const AcGePoint3d& pt2, const AcGePoint3d& pt3);
  // eInvalidIndex outside 0..3.
  Acad::ErrorStatus getPointAt(Adesk::UInt16 idx, AcGePoint3d& pntRes) const;
  Acad::ErrorStatus setPointAt(Adesk::UInt16 idx, const AcGePoint3d& point);
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  AcGePoint3d m_points[4];  // corners in the classic order
};
