#include "arx/host_transients.h"

#include <algorithm>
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

TransientState& state() {
  static TransientState* theState = new TransientState();
  return *theState;
}

std::vector<int> toVector(const AcArray<int>& list) {
  return std::vector<int>(list.asArrayPtr(), list.asArrayPtr() + list.length());
}

std::vector<TransientEntry>::iterator findEntry(AcGiDrawable* drawable) {
  auto& entries = state().entries;
  return std::find_if(entries.begin(), entries.end(), [&](const TransientEntry& e) { return e.drawable == drawable; });
}

bool record(arx_test::TransientCall::Kind kind, AcGiDrawable* drawable, const AcArray<int>& list, bool result) {
  state().calls.push_back({kind, drawable, toVector(list), result});
  return result;
}

bool allListed(const TransientEntry& entry, const std::vector<int>& numbers) {
  return std::all_of(numbers.begin(), numbers.end(), [&](int n) {
    return std::find(entry.viewports.begin(), entry.viewports.end(), n) != entry.viewports.end();
  });
}

// Hands the drawable's pictures to the sink. Thread-safety: one draw call.
class SinkGeometry final : public AcGiWorldGeometry {
 public:
  explicit SinkGeometry(const PictureSink& sink) : m_sink(sink) {}
  Adesk::Boolean image(const AcGiImageBGRA32& source, const AcGePoint3d& position, const AcGeVector3d& u,
                       const AcGeVector3d& v, TransparencyMode mode) const override {
    if (source.image() == nullptr || source.width() == 0 || source.height() == 0) return false;
    if (u.crossProduct(v).length() <= 1e-12) return false;
    if (m_sink) m_sink(DrawnPicture{&source, position, u, v, mode});
    return true;
  }

 private:
  const PictureSink& m_sink;  // where pictures go; outlives the geometry
};

// The same for viewport draws. Thread-safety: one draw call.
class SinkViewportGeometry final : public AcGiViewportGeometry {
 public:
  explicit SinkViewportGeometry(const SinkGeometry& world) : m_world(world) {}
  Adesk::Boolean image(const AcGiImageBGRA32& source, const AcGePoint3d& position, const AcGeVector3d& u,
                       const AcGeVector3d& v, TransparencyMode mode) const override {
    return m_world.image(source, position, u, v, mode);
  }

 private:
  const SinkGeometry& m_world;  // does the drawing
};

// The world draw the host hands to drawables. Thread-safety: one draw call.
class HostWorldDraw final : public AcGiWorldDraw {
 public:
  explicit HostWorldDraw(SinkGeometry& geometry) : m_geometry(geometry) {}
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  Adesk::Boolean regenAbort() const override { return false; }
  AcGiGeometry* rawGeometry() const override { return &m_geometry; }
  AcGiWorldGeometry& geometry() const override { return m_geometry; }

 private:
  SinkGeometry& m_geometry;  // the draw's geometry
};

// The viewport draw the host hands to drawables. Thread-safety: one draw call.
class HostViewportDraw final : public AcGiViewportDraw {
 public:
  HostViewportDraw(SinkViewportGeometry& geometry, int number) : m_geometry(geometry), m_number(number) {}
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  Adesk::Boolean regenAbort() const override { return false; }
  AcGiGeometry* rawGeometry() const override { return &m_geometry; }
  AcGiViewportGeometry& geometry() const override { return m_geometry; }
  int viewportNumber() const override { return m_number; }

 private:
  SinkViewportGeometry& m_geometry;  // the draw's geometry
  int m_number;                      // the viewport drawn
};

// The host's one manager. Thread-safety: main thread only.
class HostTransientManager final : public AcGiTransientManager {};

}  // namespace

std::vector<TransientEntry> transients() {
  std::vector<TransientEntry> ordered = state().entries;
  std::stable_sort(ordered.begin(), ordered.end(), [](const TransientEntry& a, const TransientEntry& b) {
    return a.mode != b.mode ? a.mode < b.mode : a.subDrawingMode < b.subDrawingMode;
  });
  return ordered;
}

bool showsIn(const TransientEntry& entry, int viewportNumber) {
  if (entry.everyViewport) return viewportNumber != 1;
  return std::find(entry.viewports.begin(), entry.viewports.end(), viewportNumber) != entry.viewports.end();
}

void drawDrawable(AcGiDrawable* drawable, int viewportNumber, const PictureSink& sink) {
  if (drawable == nullptr) return;
  AcGiDrawableTraits traits;
  Adesk::UInt32 flags = drawable->setAttributes(&traits);
  if ((flags & AcGiDrawable::kDrawableIsInvisible) != 0) return;
  SinkGeometry geometry(sink);
  HostWorldDraw worldDraw(geometry);
  drawable->worldDraw(&worldDraw);
  if ((flags & AcGiDrawable::kDrawableViewDependentViewportDraw) != 0) {
    SinkViewportGeometry viewportGeometry(geometry);
    HostViewportDraw viewportDraw(viewportGeometry, viewportNumber);
    drawable->viewportDraw(&viewportDraw);
  }
}

int drawTransients(int viewportNumber, const PictureSink& sink) {
  int drawn = 0;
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

bool AcGiTransientManager::addTransient(AcGiDrawable* drawable, AcGiTransientDrawingMode mode, int subDrawingMode,
                                        const AcArray<int>& viewportNumbers) {
  auto& s = state();
  bool ok = drawable != nullptr && mode >= kAcGiMain && mode < kAcGiDrawingModeCount &&
            arx_host::findEntry(drawable) == s.entries.end();
  if (ok && s.refusals != 0) {
    if (s.refusals > 0) --s.refusals;
    ok = false;
  }
  if (ok) {
    arx_host::TransientEntry entry;
    entry.drawable = drawable;
    entry.mode = mode;
    entry.subDrawingMode = subDrawingMode;
    entry.everyViewport = viewportNumbers.isEmpty();
    std::vector<int> numbers = arx_host::toVector(viewportNumbers);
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
  if (ok && !viewportNumbers.isEmpty() && !found->everyViewport)
    ok = arx_host::allListed(*found, arx_host::toVector(viewportNumbers));
  if (ok) ++found->updates;
  arx_host::record(TransientCall::kUpdate, drawable, viewportNumbers, ok);
}

bool AcGiTransientManager::eraseTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers) {
  auto& s = state();
  auto found = arx_host::findEntry(drawable);
  bool ok = found != s.entries.end();
  if (ok && viewportNumbers.isEmpty()) {
    s.entries.erase(found);
  } else if (ok && found->everyViewport) {
    ok = false;
  } else if (ok) {
    std::vector<int> numbers = arx_host::toVector(viewportNumbers);
    auto& listed = found->viewports;
    std::size_t before = listed.size();
    std::erase_if(listed, [&](int n) { return std::find(numbers.begin(), numbers.end(), n) != numbers.end(); });
    ok = listed.size() != before;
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
  return entries.size() != before;
}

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
  return state().available ? manager : nullptr;
}

namespace arx_test {

void setTransientManagerAvailable(bool available) { state().available = available; }
void refuseTransients(int count) { state().refusals = count; }
std::vector<TransientCall> transientCalls() { return state().calls; }
void clearTransientCalls() { state().calls.clear(); }
void resetTransients() {
  auto& s = state();
  s.entries.clear();
  s.calls.clear();
  s.available = true;
  s.refusals = 0;
}

}  // namespace arx_test
