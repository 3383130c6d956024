/*
 * Reads a plot's standard or custom scale and lets paperInchesPerUnit convert it, so that callers
 * test one number.
 */
#include "plot/plot_scale.h"

#include "plot/plot_regions.h"

#include "acadstrc.h"
#include "dbplotsettings.h"

double plotScale(const AcDbPlotSettings& settings) {
  double ratio = 0;
  if (settings.useStandardScale()) {
    if (settings.stdScaleType() == AcDbPlotSettings::kScaleToFit) return 0;
    double scale = 0;
    if (settings.getStdScale(scale) != Acad::eOk || !(scale > 0)) return 0;
    ratio = scale;
  } else {
    double numerator = 0, denominator = 0;
    if (settings.getCustomPrintScale(numerator, denominator) != Acad::eOk || !(numerator > 0) || !(denominator > 0))
      return 0;
    // One millimetre to 50 units gives 0.02, returned as about 0.00079 inches per unit.
    ratio = numerator / denominator;
  }
  return paperInchesPerUnit(ratio, settings.plotPaperUnits() == AcDbPlotSettings::kInches);
}
