// The host's side of transient graphics: what is registered, drawing it, and
// test hooks. Used by the simulated host and tests; never by the plug-in.
// Thread-safety: main thread only.
#pragma once

#include "acgitransient.h"
#include "gept2d.h"

#include <functional>
#include <vector>

class AcDbEntity;

namespace arx_host {

// One registered drawable. Thread-safety: a plain value.
struct TransientEntry {
  AcGiDrawable* drawable = nullptr;         // not owned
  AcGiTransientDrawingMode mode = kAcGiMain;  // drawing mode
  int subDrawingMode = 0;                   // order within the mode
  bool everyViewport = false;               // added with an empty list
  std::vector<int> viewports;               // the listed viewports, when not every one
  int updates = 0;                          // updateTransient calls since it was added
};

// The registered drawables in drawing order: by mode, sub-drawing mode, then as added.
std::vector<TransientEntry> transients();

// Whether an entry shows in viewport `viewportNumber` (1 = a layout's paper
// space, which only a list naming it reaches).
bool showsIn(const TransientEntry& entry, int viewportNumber);

// One picture a drawable drew. The image points at the drawable's pixels and
// is valid only during the sink's call. Thread-safety: a plain value.
struct DrawnPicture {
  const AcGiImageBGRA32* image = nullptr;                              // the pixels
  AcGePoint3d position;                                                // lower-left corner
  AcGeVector3d u;                                                      // along the whole width
  AcGeVector3d v;                                                      // up the whole height
  AcGiGeometry::TransparencyMode transparency = AcGiGeometry::kTransparencyOff;  // how alpha counts
};
using PictureSink = std::function<void(const DrawnPicture&)>;

// Where what a drawable draws goes: the host's renderer of a viewport.
// Thread-safety: used by the main thread during one draw.
class DrawSink {
 public:
  virtual ~DrawSink() = default;
  virtual void picture(const DrawnPicture& picture) = 0;
  // A database entity the drawable draws as part of itself
  // (AcGiGeometry::draw): the host draws it as it draws it in the viewport.
  virtual void entity(const AcDbEntity* entity) = 0;
  // Clips what follows to the polygon (drawing coordinates) within the
  // clips already pushed, until popped.
  virtual void pushClip(const std::vector<AcGePoint2d>& polygon) = 0;
  virtual void popClip() = 0;
};

// Draws every transient that shows in the viewport, in drawing order: asks
// its attributes (an invisible one is skipped), calls worldDraw and, when its
// attributes ask for it, viewportDraw, handing what it draws to `sink`.
// Clips a drawable pushed and did not pop are popped after it.
// Returns how many drawables were drawn.
int drawTransients(int viewportNumber, DrawSink& sink);
int drawTransients(int viewportNumber, const PictureSink& sink);

// Draws one drawable the same way, whether or not it is registered.
void drawDrawable(AcGiDrawable* drawable, int viewportNumber, DrawSink& sink);
void drawDrawable(AcGiDrawable* drawable, int viewportNumber, const PictureSink& sink);

// Whether a layer shows in viewport `viewportNumber` of the current drawing
// as far as freezing goes: frozen neither in the drawing nor in that viewport.
bool layerThawedInViewport(AcDbObjectId layerId, int viewportNumber);

}  // namespace arx_host

namespace arx_test {

// While false, acgiGetTransientManager() answers null.
void setTransientManagerAvailable(bool available);
// The next `count` addTransient calls are refused; -1 refuses all until set back to 0.
void refuseTransients(int count);

// Every call of the manager, in order. Thread-safety: a plain value.
struct TransientCall {
  enum Kind { kAdd, kUpdate, kErase };
  Kind kind;                  // which operation
  AcGiDrawable* drawable;     // its drawable
  std::vector<int> viewports; // the list passed
  bool result;                // what it answered
};
std::vector<TransientCall> transientCalls();
void clearTransientCalls();
// Drops every registered drawable and record, and undoes the switches above.
void resetTransients();

}  // namespace arx_test
