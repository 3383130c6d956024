/*
 * Gives two entities, a line and a four-cornered solid, their points, extents and filing. Setters
 * move a point only after beginChange() agrees, and extents are worked out from the stored points
 * at each call. In both classes the entity data is filed before the points, and reading follows
 * the same order.
 */
#include "dbents.h"

#include "dbfiler.h"

ACRX_CONS_DEFINE_MEMBERS(AcDbLine, AcDbEntity, 1)

AcDbLine::AcDbLine() = default;
AcDbLine::AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : m_start(start), m_end(end) {}

Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& point) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_start = point;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& point) {
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_end = point;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGeomExtents(AcDbExtents& extents) const {
  // Starts from fresh extents so that whatever the caller's object held does not widen the result.
  extents = AcDbExtents();
  extents.addPoint(m_start);
  extents.addPoint(m_end);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbEntity::dwgOutFields(filer);
  filer->writePoint3d(m_start);
  filer->writePoint3d(m_end);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLine::dwgInFields(AcDbDwgFiler* filer) {
  AcDbEntity::dwgInFields(filer);
  filer->readPoint3d(m_start);
  filer->readPoint3d(m_end);
  return filer->filerStatus();
}

ACRX_CONS_DEFINE_MEMBERS(AcDbSolid, AcDbEntity, 1)

AcDbSolid::AcDbSolid() = default;
// Repeats the third point as the fourth, so a triangle fills all four places and needs no special
// case in extents or filing.
AcDbSolid::AcDbSolid(const AcGePoint3d& pt0, const AcGePoint3d& pt1, const AcGePoint3d& pt2)
    : m_points{pt0, pt1, pt2, pt2} {}
AcDbSolid::AcDbSolid(const AcGePoint3d& pt0, const AcGePoint3d& pt1, const AcGePoint3d& pt2, const AcGePoint3d& pt3)
    : m_points{pt0, pt1, pt2, pt3} {}

Acad::ErrorStatus AcDbSolid::getPointAt(Adesk::UInt16 idx, AcGePoint3d& pntRes) const {
  // The index is unsigned, so this one comparison covers the whole range 0 to 3; on failure
  // `pntRes` is not written.
  if (idx > 3) return Acad::eInvalidIndex;
  pntRes = m_points[idx];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSolid::setPointAt(Adesk::UInt16 idx, const AcGePoint3d& point) {
  if (idx > 3) return Acad::eInvalidIndex;
  if (!beginChange()) return Acad::eNotOpenForWrite;
  m_points[idx] = point;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSolid::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  for (const AcGePoint3d& point : m_points) extents.addPoint(point);
  return Acad::eOk;
}

// Writes four points without a count, a triangle's repeated corner included; dwgInFields relies on
// that fixed number.
Acad::ErrorStatus AcDbSolid::dwgOutFields(AcDbDwgFiler* filer) const {
  AcDbEntity::dwgOutFields(filer);
  for (const AcGePoint3d& point : m_points) filer->writePoint3d(point);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbSolid::dwgInFields(AcDbDwgFiler* filer) {
  AcDbEntity::dwgInFields(filer);
  for (AcGePoint3d& point : m_points) filer->readPoint3d(point);
  return filer->filerStatus();
}
