// What one plot of a layout uses.
#pragma once

#include "dbid.h"

class AcDbPlotSettings;

// What one plot of a layout uses.
class AcPlPlotInfo {
 public:
  AcPlPlotInfo() = default;
  AcPlPlotInfo(AcDbObjectId layout, const AcDbPlotSettings* validated) : m_layout(layout), m_validated(validated) {}
  AcDbObjectId layout() const { return m_layout; }
  // The settings the plot really uses, or null when the layout's own apply.
  const AcDbPlotSettings* validatedSettings() const { return m_validated; }

 private:
  AcDbObjectId m_layout;                         // the plotted layout
  const AcDbPlotSettings* m_validated = nullptr; // settings in use; not owned
};
