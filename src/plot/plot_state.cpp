/*
 * Holds the single PlotState, built on the first plotState() call.
 */
#include "plot/plot_state.h"

PlotState& plotState() {
  static PlotState state;
  return state;
}
