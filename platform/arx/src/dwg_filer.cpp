/*
 * Stores points and vectors as plain runs of doubles through the filer's own writeDouble and
 * readDouble. Coordinates go in x, y, z order without a tag or count, so each read method must
 * take them back exactly as its write partner put them.
 */
#include "dbfiler.h"

ACRX_NO_CONS_DEFINE_MEMBERS(AcDbDwgFiler, AcRxObject)

Acad::ErrorStatus AcDbDwgFiler::writePoint3d(const AcGePoint3d& p) {
  writeDouble(p.x);
  writeDouble(p.y);
  return writeDouble(p.z);
}
Acad::ErrorStatus AcDbDwgFiler::writeVector3d(const AcGeVector3d& v) {
  writeDouble(v.x);
  writeDouble(v.y);
  return writeDouble(v.z);
}
Acad::ErrorStatus AcDbDwgFiler::writePoint2d(const AcGePoint2d& p) {
  writeDouble(p.x);
  return writeDouble(p.y);
}
Acad::ErrorStatus AcDbDwgFiler::readPoint3d(AcGePoint3d& p) {
  readDouble(p.x);
  readDouble(p.y);
  return readDouble(p.z);
}
Acad::ErrorStatus AcDbDwgFiler::readVector3d(AcGeVector3d& v) {
  readDouble(v.x);
  readDouble(v.y);
  return readDouble(v.z);
}
Acad::ErrorStatus AcDbDwgFiler::readPoint2d(AcGePoint2d& p) {
  readDouble(p.x);
  return readDouble(p.y);
}
