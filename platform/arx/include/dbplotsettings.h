// Plot settings: what a plot of a layout covers and at which scale, on which paper.
// Thread-safety: main thread only.
#pragma once

#include "dbmain.h"

class AcDbPlotSettings : public AcDbObject {
 public:
  enum PlotType { kDisplay = 0, kExtents = 1, kLimits = 2, kView = 3, kWindow = 4, kLayout = 5 };
  enum PlotPaperUnits { kInches = 0, kMillimeters = 1, kPixels = 2 };
  enum PlotRotation { k0degrees = 0, k90degrees = 1, k180degrees = 2, k270degrees = 3 };
  // Standard scales; kScaleToFit fits the plot area to the paper.
  enum StdScaleType {
    kScaleToFit = 0,
    k1_128in_1ft = 1,
    k1_64in_1ft = 2,
    k1_32in_1ft = 3,
    k1_16in_1ft = 4,
    k3_32in_1ft = 5,
    k1_8in_1ft = 6,
    k3_16in_1ft = 7,
    k1_4in_1ft = 8,
    k3_8in_1ft = 9,
    k1_2in_1ft = 10,
    k3_4in_1ft = 11,
    k1in_1ft = 12,
    k3in_1ft = 13,
    k6in_1ft = 14,
    k1ft_1ft = 15,
    k1_1 = 16,
    k1_2 = 17,
    k1_4 = 18,
    k1_5 = 19,
    k1_8 = 20,
    k1_10 = 21,
    k1_16 = 22,
    k1_20 = 23,
    k1_30 = 24,
    k1_40 = 25,
    k1_50 = 26,
    k1_100 = 27,
    k2_1 = 28,
    k4_1 = 29,
    k8_1 = 30,
    k10_1 = 31,
    k100_1 = 32,
    k1000_1 = 33,
    k1and1_2in_1ft = 34,
  };

  ACRX_DECLARE_MEMBERS(AcDbPlotSettings);
  explicit AcDbPlotSettings(bool modelType = false);

  bool modelType() const { return m_modelType; }
  void setModelType(bool modelType);
  PlotType plotType() const { return m_plotType; }
  Acad::ErrorStatus setPlotType(PlotType type);
  // eOk; the window is stored as given.
  Acad::ErrorStatus getPlotWindowArea(double& xMin, double& yMin, double& xMax, double& yMax) const;
  Acad::ErrorStatus setPlotWindowArea(double xMin, double yMin, double xMax, double yMax);
  bool useStandardScale() const { return m_useStandardScale; }
  Acad::ErrorStatus setUseStandardScale(bool use);
  StdScaleType stdScaleType() const { return m_stdScaleType; }
  Acad::ErrorStatus setStdScaleType(StdScaleType type);
  // The standard scale as a ratio (1:2 gives 0.5); eNotApplicable for kScaleToFit.
  Acad::ErrorStatus getStdScale(double& scale) const;
  // Paper units per drawing unit as numerator / denominator.
  Acad::ErrorStatus getCustomPrintScale(double& numerator, double& denominator) const;
  Acad::ErrorStatus setCustomPrintScale(double numerator, double denominator);
  PlotPaperUnits plotPaperUnits() const { return m_paperUnits; }
  Acad::ErrorStatus setPlotPaperUnits(PlotPaperUnits units);
  // In millimetres.
  Acad::ErrorStatus getPlotPaperSize(double& width, double& height) const;
  Acad::ErrorStatus setPlotPaperSize(double width, double height);
  Acad::ErrorStatus getPlotPaperMargins(double& left, double& bottom, double& right, double& top) const;
  Acad::ErrorStatus setPlotPaperMargins(double left, double bottom, double right, double top);
  PlotRotation plotRotation() const { return m_rotation; }
  Acad::ErrorStatus setPlotRotation(PlotRotation rotation);

  Acad::ErrorStatus copyFrom(const AcRxObject* other) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  bool m_modelType;                              // settings of the model layout
  PlotType m_plotType = kLayout;                 // what is plotted
  double m_window[4] = {0, 0, 0, 0};             // plot window xmin, ymin, xmax, ymax
  bool m_useStandardScale = true;                // a standard scale applies
  StdScaleType m_stdScaleType = kScaleToFit;     // that standard scale
  double m_customScale[2] = {1, 1};              // custom numerator and denominator
  PlotPaperUnits m_paperUnits = kMillimeters;    // units of the scale's paper side
  double m_paperSize[2] = {297, 210};            // paper width and height, mm
  double m_margins[4] = {0, 0, 0, 0};            // left, bottom, right, top margins, mm
  PlotRotation m_rotation = k0degrees;           // paper rotation
};
