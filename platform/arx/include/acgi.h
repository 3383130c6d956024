// AcGi: drawables and the geometry they draw into.
//
// A drawable is something the host can draw without it being part of a
// drawing: the host asks it for its attributes (setAttributes), then lets it
// draw into a world draw (worldDraw), and, when the attributes ask for it,
// into a viewport draw per viewport (viewportDraw). The host owns the draw
// objects; a drawable uses them only during the call.
// Thread-safety: the host calls drawables on its main thread; draw objects
// are used by that thread only, during the call they are passed to.
#pragma once

#include "adesk.h"
#include "dbid.h"
#include "gemat3d.h"
#include "gept2d.h"
#include "gept2dar.h"
#include "gept3d.h"
#include "gevec3d.h"
#include "rxobject.h"
#include "drawable.h"

class AcDbExtents;
class AcGiDrawStream;

// One pixel: blue, green, red and alpha bytes, in that order in memory.
// Thread-safety: a value.
class AcGiPixelBGRA32 {
 public:
  constexpr AcGiPixelBGRA32() = default;
  constexpr AcGiPixelBGRA32(Adesk::UInt8 blue, Adesk::UInt8 green, Adesk::UInt8 red, Adesk::UInt8 alpha)
      : m_blue(blue), m_green(green), m_red(red), m_alpha(alpha) {}
  constexpr Adesk::UInt8 blue() const { return m_blue; }
  constexpr Adesk::UInt8 green() const { return m_green; }
  constexpr Adesk::UInt8 red() const { return m_red; }
  constexpr Adesk::UInt8 alpha() const { return m_alpha; }

 private:
  Adesk::UInt8 m_blue = 0;   // byte 0
  Adesk::UInt8 m_green = 0;  // byte 1
  Adesk::UInt8 m_red = 0;    // byte 2
  Adesk::UInt8 m_alpha = 0;  // byte 3; 255 opaque
};
static_assert(sizeof(AcGiPixelBGRA32) == 4, "a pixel is four bytes");

// A picture the caller owns: width x height pixels, rows stored from the
// bottom of the picture to its top (row 0 is the lowest), no padding. The
// object only points at the pixels. Thread-safety: a value; the pixels are
// the caller's to guard.
class AcGiImageBGRA32 {
 public:
  AcGiImageBGRA32() = default;
  AcGiImageBGRA32(Adesk::UInt32 imageWidth, Adesk::UInt32 imageHeight, AcGiPixelBGRA32* imageData)
      : m_width(imageWidth), m_height(imageHeight), m_data(imageData) {}
  Adesk::UInt32 width() const { return m_width; }
  Adesk::UInt32 height() const { return m_height; }
  AcGiPixelBGRA32* image() const { return m_data; }
  void setImage(Adesk::UInt32 imageWidth, Adesk::UInt32 imageHeight, AcGiPixelBGRA32* imageData) {
    m_width = imageWidth;
    m_height = imageHeight;
    m_data = imageData;
  }

 private:
  Adesk::UInt32 m_width = 0;          // pixels in a row
  Adesk::UInt32 m_height = 0;         // rows
  AcGiPixelBGRA32* m_data = nullptr;  // width * height pixels; not owned
};

// A boundary that clips what a drawable draws after pushing it. The points
// are in clip space (m_xToClipSpace takes world coordinates there): two
// points are a rectangle's opposite corners, more a polygon that does not
// cross itself. The host clips in the drawing's plane and draws no
// boundary line. Thread-safety: a value.
struct AcGiClipBoundary {
  AcGeVector3d m_vNormal{0, 0, 1};         // the clip plane's normal
  AcGePoint3d m_ptPoint;                   // a point of the clip plane
  AcGePoint2dArray m_aptPoints;            // the boundary, in clip space
  AcGeMatrix3d m_xToClipSpace;             // world to clip space
  AcGeMatrix3d m_xInverseBlockRefXForm;    // block reference to world (identity for top-level drawing)
  Adesk::Boolean m_bClippingFront = false; // front clipping (not used in 2D)
  Adesk::Boolean m_bClippingBack = false;  // back clipping (not used in 2D)
  double m_dFrontClipZ = 0;                // front clip distance
  double m_dBackClipZ = 0;                 // back clip distance
  Adesk::Boolean m_bDrawBoundary = false;  // draw the boundary itself
};

// What a drawable draws with. Thread-safety: used during the draw call only.
class AcGiGeometry : public AcRxObject {
 public:
  enum TransparencyMode {
    kTransparencyOff = 0,   // alpha ignored: the picture is opaque
    kTransparency1Bit = 1,  // alpha 0 is transparent, anything else opaque
    kTransparency8Bit = 2,  // alpha blends the picture with what lies beneath
  };
  ACRX_DECLARE_MEMBERS(AcGiGeometry);
  // Draws the picture on the parallelogram position, position + u,
  // position + u + v, position + v: u runs along the picture's whole width,
  // v up its whole height. True when the picture was drawn; false for an
  // empty picture (no pixels, zero width or height) or u, v that span no area.
  virtual Adesk::Boolean image(const AcGiImageBGRA32& imageSource, const AcGePoint3d& position,
                               const AcGeVector3d& u, const AcGeVector3d& v,
                               TransparencyMode transparencyMode = kTransparency8Bit) const = 0;
  // Draws another drawable as part of this one: a database entity exactly as
  // the host draws it in the viewport being drawn (layer colour, visibility,
  // clip), anything else through its own draw calls. False for null.
  virtual Adesk::Boolean draw(AcGiDrawable* pDrawable) const = 0;
  // Clips everything drawn after it, until popped, to the boundary (within
  // any boundary pushed before). False, pushing nothing, for a boundary of
  // fewer than two points or of no area; pop only after a push that
  // returned true.
  virtual Adesk::Boolean pushClipBoundary(AcGiClipBoundary* pBoundary) = 0;
  virtual void popClipBoundary() = 0;
};

// Geometry of a world draw. Thread-safety: as AcGiGeometry.
class AcGiWorldGeometry : public AcGiGeometry {
 public:
  ACRX_DECLARE_MEMBERS(AcGiWorldGeometry);
};

// Geometry of a viewport draw. Thread-safety: as AcGiGeometry.
class AcGiViewportGeometry : public AcGiGeometry {
 public:
  ACRX_DECLARE_MEMBERS(AcGiViewportGeometry);
};

enum AcGiRegenType {
  kAcGiStandardDisplay = 2,  // drawing for the screen
  kAcGiForExplode = 4,       // drawing to make entities
};

// What both kinds of draw offer. Thread-safety: used during the draw call only.
class AcGiCommonDraw : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcGiCommonDraw);
  virtual AcGiRegenType regenType() const = 0;
  // True when the host wants drawing to stop early.
  virtual Adesk::Boolean regenAbort() const = 0;
  virtual AcGiGeometry* rawGeometry() const = 0;
};

// Drawing that does not depend on the viewport. Thread-safety: as AcGiCommonDraw.
class AcGiWorldDraw : public AcGiCommonDraw {
 public:
  ACRX_DECLARE_MEMBERS(AcGiWorldDraw);
  virtual AcGiWorldGeometry& geometry() const = 0;
};

// The viewport a viewport draw draws in. Thread-safety: used during the draw call only.
class AcGiViewport : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcGiViewport);
  // Unique per viewport while it exists (not its number).
  virtual Adesk::ULongPtr viewportId() const = 0;
  // The viewport's number (CVPORT).
  virtual Adesk::Int16 acadWindowId() const = 0;
  // True when the layer is frozen neither in this viewport nor in the whole
  // drawing; whether it is off does not count.
  virtual Adesk::Boolean layerVisible(const AcDbObjectId& idLayer) const;
};

// Drawing for one viewport. Thread-safety: as AcGiCommonDraw.
class AcGiViewportDraw : public AcGiCommonDraw {
 public:
  ACRX_DECLARE_MEMBERS(AcGiViewportDraw);
  virtual AcGiViewportGeometry& geometry() const = 0;
  virtual AcGiViewport& viewport() const = 0;
  // The number of the viewport being drawn (1 is a layout's paper space).
  virtual int viewportNumber() const = 0;
};

// Attributes the host hands to setAttributes; the stand-in's drawables have
// nothing to set in them beyond the returned flags. Thread-safety: main thread only.
class AcGiDrawableTraits : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcGiDrawableTraits);
};

