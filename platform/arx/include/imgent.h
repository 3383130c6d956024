// Raster image entities and the definition reactor that ties one to its
// definition. Thread-safety: main thread only.
#pragma once

#include "dbmain.h"
#include "gept2d.h"
#include "gept2dar.h"
#include "gept3d.h"
#include "imgdef.h"

// A picture of an image definition on the parallelogram origin, origin + u,
// origin + v (u along the image's width, v along its height, pointing up).
class AcDbRasterImage : public AcDbEntity {
 public:
  enum ImageDisplayOpt { kShow = 1, kShowUnAligned = 2, kClip = 4, kTransparent = 8 };
  enum ClipBoundaryType { kInvalid = 0, kRect = 1, kPoly = 2 };
  ACRX_DECLARE_MEMBERS(AcDbRasterImage);
  AcDbRasterImage();

  virtual Acad::ErrorStatus setImageDefId(AcDbObjectId definitionId);
  virtual AcDbObjectId imageDefId() const { return m_definitionId; }
  // The AcDbRasterImageDefReactor that links the image to its definition.
  virtual void setReactorId(AcDbObjectId reactorId);
  virtual AcDbObjectId reactorId() const { return m_reactorId; }

  // False, changing nothing, when u or v is of zero length or they are parallel.
  virtual Adesk::Boolean setOrientation(const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v);
  virtual void getOrientation(AcGePoint3d& origin, AcGeVector3d& u, AcGeVector3d& v) const;

  virtual void setDisplayOpt(ImageDisplayOpt option, Adesk::Boolean value);
  virtual Adesk::Boolean isSetDisplayOpt(ImageDisplayOpt option) const;

  // 0..100 each; eInvalidInput outside. Defaults 50, 50 and 0.
  virtual Acad::ErrorStatus setBrightness(Adesk::Int8 value);
  virtual Acad::ErrorStatus setContrast(Adesk::Int8 value);
  virtual Acad::ErrorStatus setFade(Adesk::Int8 value);
  virtual Adesk::Int8 brightness() const { return m_brightness; }
  virtual Adesk::Int8 contrast() const { return m_contrast; }
  virtual Adesk::Int8 fade() const { return m_fade; }

  // The clip boundary, in the image's pixel coordinates: pixel centres at
  // integers, origin at the insertion (lower-left) corner, y upwards; the
  // whole image is (-0.5, -0.5) to (width - 0.5, height - 0.5). kRect takes
  // two opposite corners, kPoly three or more points (a closing repeat of
  // the first is dropped); kInvalid with no points takes the boundary away.
  // eInvalidInput for anything else. Clipping is on while kClip is set.
  Acad::ErrorStatus setClipBoundary(ClipBoundaryType type, const AcGePoint2dArray& points);
  const AcGePoint2dArray& clipBoundary() const { return m_clipBoundary; }
  ClipBoundaryType clipBoundaryType() const { return m_clipType; }
  // kClip is set and there is a boundary.
  bool isClipped() const { return isSetDisplayOpt(kClip) && m_clipType != kInvalid; }

  // Whether the host draws the image's pixels (its frame is drawn either way).
  void setShowImage(bool value);
  bool isImageShown() const { return m_showImage; }

  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  friend struct arx_host::ObjectAccess;
  Acad::ErrorStatus setPercent(Adesk::Int8& field, Adesk::Int8 value);
  AcDbObjectId m_definitionId;                  // the image definition
  AcDbObjectId m_reactorId;                     // the definition reactor, or null
  AcGePoint3d m_origin;                         // lower-left corner
  AcGeVector3d m_u{1, 0, 0};                    // along the width
  AcGeVector3d m_v{0, 1, 0};                    // along the height
  int m_displayOptions = kShow;                 // ImageDisplayOpt bits
  Adesk::Int8 m_brightness = 50;                // 0..100
  Adesk::Int8 m_contrast = 50;                  // 0..100
  Adesk::Int8 m_fade = 0;                       // 0..100
  bool m_showImage = true;                      // draw the pixels
  ClipBoundaryType m_clipType = kInvalid;       // the clip boundary's kind
  AcGePoint2dArray m_clipBoundary;              // its points, in image pixel coordinates
  Adesk::UInt32 m_definitionRevision = 0;       // bumped when its definition changes (for redraw)
};

