/*
 * Registers the drawing interface classes and gives drawables their default behaviour. The public
 * drawing calls on AcGiDrawable pass straight to the matching sub methods, which is where a
 * derived class puts its own drawing.
 */
#include "acgi.h"

ACRX_NO_CONS_DEFINE_MEMBERS(AcGiGeometry, AcRxObject)
ACRX_NO_CONS_DEFINE_MEMBERS(AcGiWorldGeometry, AcGiGeometry)
ACRX_NO_CONS_DEFINE_MEMBERS(AcGiViewportGeometry, AcGiGeometry)
ACRX_NO_CONS_DEFINE_MEMBERS(AcGiCommonDraw, AcRxObject)
ACRX_NO_CONS_DEFINE_MEMBERS(AcGiWorldDraw, AcGiCommonDraw)
ACRX_NO_CONS_DEFINE_MEMBERS(AcGiViewportDraw, AcGiCommonDraw)
ACRX_CONS_DEFINE_MEMBERS(AcGiDrawableTraits, AcRxObject, 1)
ACRX_NO_CONS_DEFINE_MEMBERS(AcGiDrawable, AcRxObject)

Adesk::UInt32 AcGiDrawable::setAttributes(AcGiDrawableTraits* traits) { return subSetAttributes(traits); }
Adesk::Boolean AcGiDrawable::worldDraw(AcGiWorldDraw* worldDraw) { return subWorldDraw(worldDraw); }
void AcGiDrawable::viewportDraw(AcGiViewportDraw* viewportDraw) { subViewportDraw(viewportDraw); }
Adesk::UInt32 AcGiDrawable::viewportDrawLogicalFlags(AcGiViewportDraw* viewportDraw) {
  return subViewportDrawLogicalFlags(viewportDraw);
}
// False means the extents were not filled in. AcDbEntity::bounds follows the same rule, returning
// true only when getGeomExtents succeeds.
bool AcGiDrawable::bounds(AcDbExtents&) const { return false; }
bool AcGiDrawable::RolloverHit(Adesk::ULongPtr, Adesk::ULongPtr, bool) { return false; }

ACRX_NO_CONS_DEFINE_MEMBERS(AcGiViewport, AcRxObject)
Adesk::Boolean AcGiViewport::layerVisible(const AcDbObjectId&) const { return true; }
