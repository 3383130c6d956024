/*
 * Keeps the registered transient drawables and plays them into a DrawSink or a picture callback.
 * The AcGiTransientManager methods edit one shared TransientState, and add, update and single
 * erase also log each call with its outcome. Drawing takes an ordered copy of the registrations,
 * filters it by viewport and runs each drawable through drawIn, which hands it draw objects whose
 * geometry forwards to the sink. Drawables are held as raw pointers and never deleted here, so the
 * owner must erase one before destroying it. The arx_test functions read and reset the same state.
 */
#include "arx/host_transients.h"

#include "acdocman.h"
#include "arx/host_views.h"
#include "dbents.h"
#include "dbsymtb.h"
#include "host_services.h"
#include "object_slot.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace arx_host {

namespace {

// The manager's registrations and the test switches.
// Thread-safety: main thread only.
struct TransientState {
  std::vector<TransientEntry> entries;           // registered drawables, in the order added
  std::vector<arx_test::TransientCall> calls;    // record of calls
  bool available = true;                         // acgiGetTransientManager answers
  int refusals = 0;                              // addTransient calls still to refuse; -1 = all
};

// Created at the first call and never deleted, so it is still there for code that runs during
// static destruction.
TransientState& state() {
  static TransientState* theState = new TransientState();
  return *theState;
}

// Copies the numbers, so a logged call or an entry does not depend on the caller's array
// afterwards.
std::vector<int> toVector(const AcArray<int>& list) {
  return std::vector<int>(list.asArrayPtr(), list.asArrayPtr() + list.length());
}

// Matches by address and does not touch the drawable itself. addTransient refuses duplicates, so
// there is at most one match. Adding or erasing entries invalidates the iterator.
std::vector<TransientEntry>::iterator findEntry(AcGiDrawable* drawable) {
  auto& entries = state().entries;
  return std::find_if(entries.begin(), entries.end(), [&](const TransientEntry& e) { return e.drawable == drawable; });
}

// Logs refused calls as well as successful ones and passes `result` through, so a caller can log
// and return in one statement.
bool record(arx_test::TransientCall::Kind kind, AcGiDrawable* drawable, const AcArray<int>& list, bool result) {
  state().calls.push_back({kind, drawable, toVector(list), result});
  return result;
}

// The floating viewport of that number in the current drawing's current layout, or null.
AcDbObjectId viewportEntity(int number) {
  AcApDocument* document = services().documents.curDocument();
  AcDbDatabase* database = document != nullptr ? document->database() : nullptr;
  // The model tab has no floating viewports, and in a layout number 1 is paper space itself, so
  // the search starts at 2.
  if (database == nullptr || database->tilemode() || number < 2) return AcDbObjectId::kNull;
  auto* block = AcDbBlockTableRecord::cast(ObjectAccess::object(currentLayoutBlockId(database)));
  if (block == nullptr) return AcDbObjectId::kNull;
  for (AcDbObjectId id : block->entityIds()) {
    auto* viewport = AcDbViewport::cast(ObjectAccess::object(id));
    if (viewport != nullptr && !viewport->isErased() && viewport->number() == number) return id;
  }
  return AcDbObjectId::kNull;
}

// An empty `numbers` gives true.
bool allListed(const TransientEntry& entry, const std::vector<int>& numbers) {
  return std::all_of(numbers.begin(), numbers.end(), [&](int n) {
    return std::find(entry.viewports.begin(), entry.viewports.end(), n) != entry.viewports.end();
  });
}

// What one drawing of a drawable (and of the drawables it draws) shares.
// Thread-safety: one draw call.
struct DrawContext {
  DrawSink& sink;          // where drawing goes
  int viewportNumber;      // the viewport drawn
  int nesting = 0;         // drawables being drawn inside one another
  int pushedClips = 0;     // clips pushed and not yet popped by the drawable being drawn
};

// A clip boundary's polygon in drawing coordinates; empty when it has no area.
std::vector<AcGePoint2d> worldPolygon(const AcGiClipBoundary& boundary) {
  std::vector<AcGePoint2d> clip;
  const AcGePoint2dArray& points = boundary.m_aptPoints;
  // Two points are opposite corners of a rectangle: (0,0) and (4,2) become (0,0), (4,0), (4,2),
  // (0,2).
  if (points.length() == 2) {
    clip = {points[0], AcGePoint2d(points[1].x, points[0].y), points[1], AcGePoint2d(points[0].x, points[1].y)};
  } else {
    for (int i = 0; i < points.length(); ++i) clip.push_back(points[i]);
  }
  // The boundary's matrix leads into clip space, so its inverse brings the points back to drawing
  // coordinates.
  AcGeMatrix3d toWorld = boundary.m_xToClipSpace.inverse();
  double twiceArea = 0;
  for (std::size_t i = 0; i < clip.size(); ++i) {
    // One NaN or infinite coordinate voids the whole polygon, and pushClipBoundary then refuses
    // it.
    if (!std::isfinite(clip[i].x) || !std::isfinite(clip[i].y)) return {};
    AcGePoint3d world = toWorld * AcGePoint3d(clip[i].x, clip[i].y, 0);
    clip[i] = AcGePoint2d(world.x, world.y);
  }
  for (std::size_t i = 0; i < clip.size(); ++i) {
    const AcGePoint2d& a = clip[i];
    const AcGePoint2d& b = clip[(i + 1) % clip.size()];
    // Shoelace sum over the edges, the last one closing back to the first point. The 4 by 2
    // rectangle adds 0 + 8 + 8 + 0 = 16, twice its area of 8.
    twiceArea += a.x * b.y - b.x * a.y;
  }
  // fabs accepts either winding. The negated comparison also rejects a NaN sum, which a plain `<=`
  // would let through.
  if (clip.size() < 3 || !(std::fabs(twiceArea) > 1e-12)) return {};
  return clip;
}

// Declared ahead because SinkGeometry::draw calls it, while its body needs SinkGeometry complete.
void drawIn(AcGiDrawable* drawable, DrawContext& context);

// Hands what the drawable draws to the sink. Thread-safety: one draw call.
class SinkGeometry final : public AcGiWorldGeometry {
 public:
  explicit SinkGeometry(DrawContext& context) : m_context(context) {}
  Adesk::Boolean image(const AcGiImageBGRA32& source, const AcGePoint3d& position, const AcGeVector3d& u,
                       const AcGeVector3d& v, TransparencyMode mode) const override {
    if (source.image() == nullptr || source.width() == 0 || source.height() == 0) return false;
    // Parallel or zero-length edge vectors span no area, so there is nothing to show.
    if (u.crossProduct(v).length() <= 1e-12) return false;
    // The picture carries the address of `source`, not its pixels. A sink that keeps it past the
    // call must copy the image.
    m_context.sink.picture(DrawnPicture{&source, position, u, v, mode});
    return true;
  }
  // Draws a nested drawable under the clips its parent has in force. The outermost drawable runs
  // at nesting 0, so sixteen levels can be drawn below it and a seventeenth is refused with false.
  Adesk::Boolean draw(AcGiDrawable* drawable) const override {
    if (drawable == nullptr) return false;
    // A drawable that draws itself, however deep, draws nothing more.
    if (m_context.nesting >= 16) return false;
    // Entities go to the sink whole; their own worldDraw is not called from here.
    if (auto* entity = AcDbEntity::cast(drawable)) {
      m_context.sink.entity(entity);
      return true;
    }
    ++m_context.nesting;
    // The nested drawable counts its clips from zero, so it cannot pop its parent's. With 2 pushed
    // by the parent, the child starts at 0, drawIn pops what the child leaves, and the count goes
    // back to 2. The parent's clips stay on the sink throughout.
    int outerClips = m_context.pushedClips;
    m_context.pushedClips = 0;
    drawIn(drawable, m_context);
    m_context.pushedClips = outerClips;
    --m_context.nesting;
    return true;
  }
  // False means nothing was pushed, and the drawable must then skip the matching pop. Popping
  // anyway would remove an earlier clip of its own or be reported as misuse.
  Adesk::Boolean pushClipBoundary(AcGiClipBoundary* boundary) override {
    if (boundary == nullptr) return false;
    std::vector<AcGePoint2d> polygon = worldPolygon(*boundary);
    if (polygon.empty()) return false;
    m_context.sink.pushClip(polygon);
    ++m_context.pushedClips;
    return true;
  }
  void popClipBoundary() override {
    // Guards the balance of the sink's clip stack: a surplus pop is reported and never reaches the
    // sink.
    if (m_context.pushedClips == 0) {
      reportMisuse(L"popClipBoundary without a boundary pushed");
      return;
    }
    --m_context.pushedClips;
    m_context.sink.popClip();
  }

 private:
  DrawContext& m_context;  // the draw under way
};

// The same for viewport draws. Thread-safety: one draw call.
class SinkViewportGeometry final : public AcGiViewportGeometry {
 public:
  // Wraps the geometry used for the world draw instead of making another, so both passes share one
  // clip count.
  explicit SinkViewportGeometry(SinkGeometry& world) : m_world(world) {}
  Adesk::Boolean image(const AcGiImageBGRA32& source, const AcGePoint3d& position, const AcGeVector3d& u,
                       const AcGeVector3d& v, TransparencyMode mode) const override {
    return m_world.image(source, position, u, v, mode);
  }
  Adesk::Boolean draw(AcGiDrawable* drawable) const override { return m_world.draw(drawable); }
  Adesk::Boolean pushClipBoundary(AcGiClipBoundary* boundary) override { return m_world.pushClipBoundary(boundary); }
  void popClipBoundary() override { m_world.popClipBoundary(); }

 private:
  SinkGeometry& m_world;  // does the drawing
};

// The world draw the host hands to drawables. Thread-safety: one draw call.
class HostWorldDraw final : public AcGiWorldDraw {
 public:
  // Keeps only a reference, so the geometry must outlive it; drawIn holds both on its stack.
  explicit HostWorldDraw(SinkGeometry& geometry) : m_geometry(geometry) {}
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  Adesk::Boolean regenAbort() const override { return false; }
  AcGiGeometry* rawGeometry() const override { return &m_geometry; }
  AcGiWorldGeometry& geometry() const override { return m_geometry; }

 private:
  SinkGeometry& m_geometry;  // the draw's geometry
};

// A viewport of the current drawing, by number. Thread-safety: one draw call.
class HostGiViewport final : public AcGiViewport {
 public:
  explicit HostGiViewport(int number) : m_number(number) {}
  Adesk::ULongPtr viewportId() const override {
    AcDbObjectId id = viewportEntity(m_number);
    // Without a floating viewport entity, as in the model tab or for paper space, the plain number
    // stands in for the id.
    return id.isNull() ? static_cast<Adesk::ULongPtr>(m_number) : static_cast<Adesk::ULongPtr>(id.asOldId());
  }
  Adesk::Int16 acadWindowId() const override { return static_cast<Adesk::Int16>(m_number); }
  Adesk::Boolean layerVisible(const AcDbObjectId& idLayer) const override {
    return layerThawedInViewport(idLayer, m_number);
  }

 private:
  int m_number;  // CVPORT of the viewport
};

// The viewport draw the host hands to drawables. Thread-safety: one draw call.
class HostViewportDraw final : public AcGiViewportDraw {
 public:
  HostViewportDraw(SinkViewportGeometry& geometry, int number)
      : m_geometry(geometry), m_number(number), m_viewport(number) {}
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  Adesk::Boolean regenAbort() const override { return false; }
  AcGiGeometry* rawGeometry() const override { return &m_geometry; }
  AcGiViewportGeometry& geometry() const override { return m_geometry; }
  AcGiViewport& viewport() const override { return m_viewport; }
  int viewportNumber() const override { return m_number; }

 private:
  SinkViewportGeometry& m_geometry;  // the draw's geometry
  int m_number;                      // the viewport drawn
  // Mutable because the const viewport() has to return a non-const reference.
  mutable HostGiViewport m_viewport; // what it says about the viewport
};

// Runs one drawable: attributes first, since their flags decide what follows, then the world draw,
// then the viewport draw if the flags ask for it. Clips left by the world draw still apply in the
// viewport draw, as leftovers are popped only after both. On return pushedClips is 0, which
// SinkGeometry::draw relies on when it restores the parent's count.
void drawIn(AcGiDrawable* drawable, DrawContext& context) {
  AcGiDrawableTraits traits;
  Adesk::UInt32 flags = drawable->setAttributes(&traits);
  // Leaves before any drawing call, so there are no clips to unwind.
  if ((flags & AcGiDrawable::kDrawableIsInvisible) != 0) return;
  SinkGeometry geometry(context);
  HostWorldDraw worldDraw(geometry);
  drawable->worldDraw(&worldDraw);
  if ((flags & AcGiDrawable::kDrawableViewDependentViewportDraw) != 0) {
    SinkViewportGeometry viewportGeometry(geometry);
    HostViewportDraw viewportDraw(viewportGeometry, context.viewportNumber);
    drawable->viewportDraw(&viewportDraw);
  }
  // What the drawable pushed and left is its own: it ends with it.
  for (; context.pushedClips > 0; --context.pushedClips) context.sink.popClip();
}

// Hands only pictures on, for callers that want nothing else.
// Thread-safety: one draw call.
class PictureOnlySink final : public DrawSink {
 public:
  // Refers to the caller's sink without copying it, so that sink must outlive this object.
  explicit PictureOnlySink(const PictureSink& sink) : m_sink(sink) {}
  void picture(const DrawnPicture& picture) override {
    // An empty callback drops the pictures instead of being called.
    if (m_sink) m_sink(picture);
  }
  void entity(const AcDbEntity*) override {}
  // Clips are ignored, so the callback gets each picture unclipped, even one lying outside the
  // boundary in force.
  void pushClip(const std::vector<AcGePoint2d>&) override {}
  void popClip() override {}

 private:
  const PictureSink& m_sink;  // where pictures go
};

// The host's one manager. Thread-safety: main thread only.
class HostTransientManager final : public AcGiTransientManager {};

}  // namespace

// A layer frozen for the whole drawing is hidden whatever the viewport says. If the number names
// no floating viewport, only that general freeze counts.
bool layerThawedInViewport(AcDbObjectId layerId, int viewportNumber) {
  auto* layer = AcDbLayerTableRecord::cast(ObjectAccess::object(layerId));
  if (layer != nullptr && layer->isFrozen()) return false;
  auto* viewport = AcDbViewport::cast(ObjectAccess::object(viewportEntity(viewportNumber)));
  return viewport == nullptr || !viewport->isLayerFrozenInViewport(layerId);
}

// Returns a sorted copy in drawing order: by mode, then sub-mode, then order of registration,
// which the stable sort preserves. Entries with mode and sub-mode (1,5), (0,9), (1,2) come out as
// (0,9), (1,2), (1,5).
std::vector<TransientEntry> transients() {
  std::vector<TransientEntry> ordered = state().entries;
  std::stable_sort(ordered.begin(), ordered.end(), [](const TransientEntry& a, const TransientEntry& b) {
    return a.mode != b.mode ? a.mode < b.mode : a.subDrawingMode < b.subDrawingMode;
  });
  return ordered;
}

bool showsIn(const TransientEntry& entry, int viewportNumber) {
  // An entry for every viewport leaves out number 1, paper space. To show there, an entry must
  // list 1 explicitly.
  if (entry.everyViewport) return viewportNumber != 1;
  return std::find(entry.viewports.begin(), entry.viewports.end(), viewportNumber) != entry.viewports.end();
}

void drawDrawable(AcGiDrawable* drawable, int viewportNumber, DrawSink& sink) {
  if (drawable == nullptr) return;
  DrawContext context{sink, viewportNumber};
  drawIn(drawable, context);
}

void drawDrawable(AcGiDrawable* drawable, int viewportNumber, const PictureSink& sink) {
  PictureOnlySink pictures(sink);
  drawDrawable(drawable, viewportNumber, pictures);
}

int drawTransients(int viewportNumber, const PictureSink& sink) {
  PictureOnlySink pictures(sink);
  return drawTransients(viewportNumber, pictures);
}

// Returns how many entries were handed to their drawables, including those that turned out
// invisible or drew nothing.
int drawTransients(int viewportNumber, DrawSink& sink) {
  int drawn = 0;
  // Walks the copy from transients(), so drawables may add or erase entries while drawing without
  // upsetting the loop. One added during the pass first shows in the next.
  for (const TransientEntry& entry : transients()) {
    if (!showsIn(entry, viewportNumber)) continue;
    // A drawable may erase itself while drawing; draw only those still there.
    if (findEntry(entry.drawable) == state().entries.end()) continue;
    drawDrawable(entry.drawable, viewportNumber, sink);
    ++drawn;
  }
  return drawn;
}

}  // namespace arx_host

using arx_host::state;
using arx_test::TransientCall;

// Registers a drawable once: null, an unknown mode or a drawable already registered is refused.
// The refusal is logged and returned as false.
bool AcGiTransientManager::addTransient(AcGiDrawable* drawable, AcGiTransientDrawingMode mode, int subDrawingMode,
                                        const AcArray<int>& viewportNumbers) {
  auto& s = state();
  bool ok = drawable != nullptr && mode >= kAcGiMain && mode < kAcGiDrawingModeCount &&
            arx_host::findEntry(drawable) == s.entries.end();
  if (ok && s.refusals != 0) {
    // Only a call that would otherwise succeed uses up a refusal. With 2 set, the next two valid
    // adds fail and the third works; a negative count is never used up.
    if (s.refusals > 0) --s.refusals;
    ok = false;
  }
  if (ok) {
    arx_host::TransientEntry entry;
    entry.drawable = drawable;
    entry.mode = mode;
    entry.subDrawingMode = subDrawingMode;
    // An empty list means every viewport, and this flag is what tells that apart from an entry
    // with no viewports left.
    entry.everyViewport = viewportNumbers.isEmpty();
    std::vector<int> numbers = arx_host::toVector(viewportNumbers);
    // Drops repeated numbers but keeps their order: 2, 3, 2 is stored as 2, 3.
    std::set<int> seen;
    for (int n : numbers)
      if (seen.insert(n).second) entry.viewports.push_back(n);
    s.entries.push_back(std::move(entry));
  }
  return arx_host::record(TransientCall::kAdd, drawable, viewportNumbers, ok);
}

void AcGiTransientManager::updateTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers) {
  auto found = arx_host::findEntry(drawable);
  bool ok = found != state().entries.end();
  // Listed viewports must all belong to the entry. For one registered in 2 and 3, an update of 2
  // counts, while 2 and 4 together is refused. An empty list, or an entry for every viewport,
  // needs no such check.
  if (ok && !viewportNumbers.isEmpty() && !found->everyViewport)
    ok = arx_host::allListed(*found, arx_host::toVector(viewportNumbers));
  if (ok) ++found->updates;
  arx_host::record(TransientCall::kUpdate, drawable, viewportNumbers, ok);
}

// An empty list removes the entry outright; otherwise only the listed viewports are taken off it.
// The drawable itself is left to its owner.
bool AcGiTransientManager::eraseTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers) {
  auto& s = state();
  auto found = arx_host::findEntry(drawable);
  bool ok = found != s.entries.end();
  if (ok && viewportNumbers.isEmpty()) {
    s.entries.erase(found);
  } else if (ok && found->everyViewport) {
    // An entry for every viewport holds no list to subtract from, so it can only be erased with an
    // empty list.
    ok = false;
  } else if (ok) {
    std::vector<int> numbers = arx_host::toVector(viewportNumbers);
    auto& listed = found->viewports;
    std::size_t before = listed.size();
    // From 2, 3, 4, erasing 3 and 5 leaves 2 and 4 and succeeds, since one match is enough.
    // Erasing only 5 changes nothing and returns false.
    std::erase_if(listed, [&](int n) { return std::find(numbers.begin(), numbers.end(), n) != numbers.end(); });
    ok = listed.size() != before;
    // With its last viewport gone the entry must go too, or it would show nowhere and still block
    // adding the drawable again. `listed` refers into the entry, so it must not be used after
    // this.
    if (listed.empty()) s.entries.erase(found);
  }
  return arx_host::record(TransientCall::kErase, drawable, viewportNumbers, ok);
}

bool AcGiTransientManager::eraseTransients(AcGiTransientDrawingMode mode, int subDrawingMode, const AcArray<int>&) {
  auto& entries = state().entries;
  std::size_t before = entries.size();
  std::erase_if(entries, [&](const arx_host::TransientEntry& e) {
    return e.mode == mode && e.subDrawingMode == subDrawingMode;
  });
  // True only if at least one entry was removed.
  return entries.size() != before;
}

// Finds the first unused sub-mode at or above the one asked for, with negatives treated as 0. With
// 0, 1 and 3 in use, asking for 0 gives 2 and asking for 3 gives 4. Nothing is reserved: until an
// entry is added, the same question gets the same answer.
int AcGiTransientManager::getFreeSubDrawingMode(AcGiTransientDrawingMode mode, int subDrawingMode,
                                                const AcArray<int>&) {
  std::set<int> used;
  for (const auto& e : state().entries)
    if (e.mode == mode) used.insert(e.subDrawingMode);
  int free = std::max(subDrawingMode, 0);
  while (used.count(free) != 0) ++free;
  return free;
}

AcGiTransientManager* acgiGetTransientManager() {
  static AcGiTransientManager* manager = new arx_host::HostTransientManager();
  // Only the pointer is withheld when unavailable. Registrations stay, and a pointer fetched
  // earlier keeps working.
  return state().available ? manager : nullptr;
}

namespace arx_test {

void setTransientManagerAvailable(bool available) { state().available = available; }
void refuseTransients(int count) { state().refusals = count; }
std::vector<TransientCall> transientCalls() { return state().calls; }
void clearTransientCalls() { state().calls.clear(); }
// Forgets the registrations without telling or deleting the drawables, and puts both switches back
// to their defaults.
void resetTransients() {
  auto& s = state();
  s.entries.clear();
  s.calls.clear();
  s.available = true;
  s.refusals = 0;
}

}  // namespace arx_test
