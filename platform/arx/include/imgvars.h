// The drawing's raster image settings (ACAD_IMAGE_VARS of the named object
// dictionary). Thread-safety: main thread only.
#pragma once

#include "dbmain.h"

class AcDbDatabase;

class AcDbRasterVariables : public AcDbObject {
 public:
  enum FrameSettings {
    kImageFrameInvalid = -1,
    kImageFrameOff = 0,      // frames neither shown nor plotted
    kImageFrameAbove = 1,    // shown and plotted, above the image
    kImageFrameBelow = 2,    // shown and plotted, below the image
    kImageFrameOnNoPlot = 3, // shown, not plotted
  };
  ACRX_DECLARE_MEMBERS(AcDbRasterVariables);
  // Opens the settings of `database` (the working database when null),
  // creating them when the drawing has none. Null when they cannot be opened.
  static AcDbRasterVariables* openRasterVariables(AcDb::OpenMode mode, AcDbDatabase* database = nullptr);

  virtual FrameSettings imageFrame() const { return m_frame; }
  // eInvalidInput outside kImageFrameOff..kImageFrameOnNoPlot.
  virtual Acad::ErrorStatus setImageFrame(FrameSettings frame);

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  FrameSettings m_frame = kImageFrameAbove;  // the image-frame setting
};
