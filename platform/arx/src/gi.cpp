#include "arx/gi.h"

ARX_RX_DEFINE(AcGiGeometry, AcRxObject, ARX_RX_ABSTRACT)
ARX_RX_DEFINE(AcGiWorldGeometry, AcGiGeometry, ARX_RX_ABSTRACT)
ARX_RX_DEFINE(AcGiViewportGeometry, AcGiGeometry, ARX_RX_ABSTRACT)
ARX_RX_DEFINE(AcGiCommonDraw, AcRxObject, ARX_RX_ABSTRACT)
ARX_RX_DEFINE(AcGiWorldDraw, AcGiCommonDraw, ARX_RX_ABSTRACT)
ARX_RX_DEFINE(AcGiViewportDraw, AcGiCommonDraw, ARX_RX_ABSTRACT)
ARX_RX_DEFINE(AcGiDrawableTraits, AcRxObject, ARX_RX_CONCRETE(AcGiDrawableTraits))
ARX_RX_DEFINE(AcGiDrawable, AcRxObject, ARX_RX_ABSTRACT)

Adesk::UInt32 AcGiDrawable::setAttributes(AcGiDrawableTraits* traits) { return subSetAttributes(traits); }
Adesk::Boolean AcGiDrawable::worldDraw(AcGiWorldDraw* worldDraw) { return subWorldDraw(worldDraw); }
void AcGiDrawable::viewportDraw(AcGiViewportDraw* viewportDraw) { subViewportDraw(viewportDraw); }
Adesk::UInt32 AcGiDrawable::viewportDrawLogicalFlags(AcGiViewportDraw* viewportDraw) {
  return subViewportDrawLogicalFlags(viewportDraw);
}
bool AcGiDrawable::bounds(AcDbExtents&) const { return false; }
bool AcGiDrawable::RolloverHit(Adesk::ULongPtr, Adesk::ULongPtr, bool) { return false; }
