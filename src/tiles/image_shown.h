// What the host itself shows of an image: deep zoom decodes and draws an
// image only where the host would draw it, so the user's layers, the
// entity's visibility and its show-image switch decide for both.
//
// Thread safety: plain values and pure functions.
#pragma once

// How the drawing says an image entity is to be shown.
struct ImageDisplay {
  bool visible = true;          // the entity's own visibility is kVisible
  bool layerOff = false;        // its layer is switched off
  bool layerFrozen = false;     // its layer is frozen in the whole drawing
  bool showOption = true;       // the kShow display option, which the user switches
  bool showImage = true;        // the show-image setting (setShowImage) as the entity holds it now
  bool hiddenForDetail = false; // deep zoom itself switched the show-image setting off over its detail
};

// True when the host draws the image's pixels somewhere in the drawing: the
// user's own show-image setting counts, not deep zoom's switching of it.
bool hostShowsImage(const ImageDisplay& display);

// True when the host draws them in a viewport whose layer state for the
// image's layer is `layerThawedInViewport` (false: frozen there).
bool hostShowsImageInViewport(const ImageDisplay& display, bool layerThawedInViewport);
