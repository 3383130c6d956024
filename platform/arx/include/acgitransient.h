// Transient graphics: drawables drawn over the drawing without being part of it.
//
// A drawable is added once, with a drawing mode, a sub-drawing mode and the
// numbers of the viewports it shows in, and stays until it is erased. An
// empty list means every viewport that shows model space (the model tab's
// viewport, or every floating viewport of a layout); a list names viewports
// by number, 1 being a layout's paper space. The host draws transients over
// everything else, by drawing mode, then sub-drawing mode, then in the order
// added. Transients are never plotted.
// Thread-safety: main thread only.
#pragma once

#include "acarray.h"
#include "acgi.h"

enum AcGiTransientDrawingMode {
  kAcGiMain = 0,
  kAcGiSprite = 1,
  kAcGiDirectShortTerm = 2,
  kAcGiHighlight = 3,
  kAcGiDirectTopmost = 4,
  kAcGiContrast = 5,
  kAcGiDrawingModeCount = 6,
};

// The host's registry of transients. Thread-safety: main thread only.
class AcGiTransientManager {
 public:
  // The operations in the host's slot order.
  virtual ~AcGiTransientManager() = default;
  // True when added. False for a null drawable, a mode out of range, a
  // drawable already added, or a refusal of the host.
  virtual bool addTransient(AcGiDrawable* drawable, AcGiTransientDrawingMode mode, int subDrawingMode,
                            const AcArray<int>& viewportNumbers);
  // Redraws the drawable in the listed viewports (empty: all it was added
  // for). Nothing happens when it was not added, or the list names a
  // viewport it was not added for.
  virtual void updateTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers);
  // Takes the drawable out of the listed viewports; it goes entirely when an
  // empty list is given or no viewport of it remains. False when it was not
  // added, or for a non-empty list on a drawable added for every viewport,
  // or one that names no viewport it was added for.
  virtual bool eraseTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers);
  // Erases every transient of a mode and sub-drawing mode; true when any went.
  virtual bool eraseTransients(AcGiTransientDrawingMode mode, int subDrawingMode, const AcArray<int>& viewportNumbers);
  // The lowest sub-drawing mode no transient of `mode` uses.
  virtual int getFreeSubDrawingMode(AcGiTransientDrawingMode mode, int subDrawingMode,
                                    const AcArray<int>& viewportNumbers);
};

// The host's transient manager; null while a test takes it away.
AcGiTransientManager* acgiGetTransientManager();
