// Drawables: what the graphics system draws.
#pragma once

#include "adesk.h"
#include "dbid.h"
#include "rxobject.h"

class AcDbExtents;
class AcGiDrawStream;
class AcGiDrawableTraits;
class AcGiWorldDraw;
class AcGiViewportDraw;

// Something the host can draw. Thread-safety: the host calls it on its main thread.
class AcGiDrawable : public AcRxObject {
 public:
  // Flags returned by setAttributes.
  enum SetAttributesFlags : Adesk::UInt32 {
    kDrawableNone = 0,
    kDrawableIsInvisible = 0x10,                  // the host does not draw it
    kDrawableViewDependentViewportDraw = 0x800,   // viewportDraw is called per viewport
    kDrawableNotPlottable = 0x4000,               // never part of a plot
  };
  enum DrawableType {
    kGeometry = 0,  // plain geometry
    kDistantLight = 1,
    kPointLight = 2,
    kSpotLight = 3,
  };
  ACRX_DECLARE_MEMBERS(AcGiDrawable);

  // The operations in the host's slot order; the four entry points call the
  // drawable's sub* overrides.
  virtual Adesk::UInt32 setAttributes(AcGiDrawableTraits* traits);
  virtual Adesk::Boolean worldDraw(AcGiWorldDraw* worldDraw);
  virtual void viewportDraw(AcGiViewportDraw* viewportDraw);
  virtual Adesk::UInt32 viewportDrawLogicalFlags(AcGiViewportDraw* viewportDraw);
  virtual Adesk::Boolean isPersistent() const = 0;
  virtual AcDbObjectId id() const = 0;
  virtual DrawableType drawableType() const { return kGeometry; }
  // False when the drawable offers no extents.
  virtual bool bounds(AcDbExtents& bounds) const;
  virtual bool RolloverHit(Adesk::ULongPtr subentity, Adesk::ULongPtr mouseFlags, bool reset);
  virtual void setDrawStream(AcGiDrawStream* stream) { m_drawStream = stream; }
  virtual AcGiDrawStream* drawStream() const { return m_drawStream; }
  virtual Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* traits) = 0;
  // True when the drawable drew itself completely.
  virtual Adesk::Boolean subWorldDraw(AcGiWorldDraw* worldDraw) = 0;
  virtual void subViewportDraw(AcGiViewportDraw* viewportDraw) = 0;
  virtual Adesk::UInt32 subViewportDrawLogicalFlags(AcGiViewportDraw*) { return 0; }

 private:
  AcGiDrawStream* m_drawStream = nullptr;  // set by setDrawStream; not owned
};
