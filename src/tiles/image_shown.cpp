/*
 * Decides from plain flags alone whether the host draws an image, the viewport test adding one
 * layer state to the drawing-wide answer.
 */
#include "tiles/image_shown.h"

bool hostShowsImage(const ImageDisplay& display) {
  return display.visible && !display.layerOff && !display.layerFrozen && display.showOption &&
         (display.showImage || display.hiddenForDetail);
}

bool hostShowsImageInViewport(const ImageDisplay& display, bool layerThawedInViewport) {
  return layerThawedInViewport && hostShowsImage(display);
}
