#include "session/session_registry.h"

#include "image/decoder_call.h"
#include "image/mrsid_image.h"
#include "image/open_failure.h"
#include "plot/plot_detection.h"
#include "plot/plot_state.h"
#include "plugin/host_scope.h"
#include "session/adjust_reactor.h"
#include "session/draw_order.h"
#include "session/entity_extents.h"
#include "tiles/entities_above.h"
#include "session/image_display.h"
#include "session/view_geometry.h"
#include "tiles/decode_pool.h"
#include "tiles/deep_zoom_renderer.h"
#include "tiles/picture_budget.h"

#include "acdb.h"
#include "acdocman.h"
#include "acutads.h"
#include "adesk.h"
#include "dbmain.h"
#include "gevec3d.h"
#include "imgent.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr std::uint64_t kBackgroundPublishLimitMs = 900000;   // a background publish is over after 15 minutes

// The box in plan of an image standing on origin, origin + u, origin + v.
DrawingBox imageBox(const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v) {
  const double xs[] = {origin.x, origin.x + u.x, origin.x + v.x, origin.x + u.x + v.x};
  const double ys[] = {origin.y, origin.y + u.y, origin.y + v.y, origin.y + u.y + v.y};
  return {*std::min_element(std::begin(xs), std::end(xs)), *std::min_element(std::begin(ys), std::end(ys)),
          *std::max_element(std::begin(xs), std::end(xs)), *std::max_element(std::begin(ys), std::end(ys))};
}

// The drawing the user works in, or null.
AcDbDatabase* currentDatabase() {
  AcApDocManager* const manager = acDocManagerPtr();
  AcApDocument* const document = manager != nullptr ? manager->curDocument() : nullptr;
  return document != nullptr ? document->database() : nullptr;
}

// Destroys a session's renderer before its image: the pool decodes from the image for the renderer.
void tearDown(DeepZoomSession& session) {
  session.renderer.reset();
  session.image.reset();
}

}  // namespace

DeepZoomSession::DeepZoomSession() = default;
DeepZoomSession::~DeepZoomSession() { tearDown(*this); }
DeepZoomSession::DeepZoomSession(DeepZoomSession&&) noexcept = default;
DeepZoomSession& DeepZoomSession::operator=(DeepZoomSession&& other) noexcept {
  if (this != &other) {
    tearDown(*this);
    entityId = other.entityId;
    image = std::move(other.image);
    renderer = std::move(other.renderer);
    sourcePath = std::move(other.sourcePath);
    reactorAttached = other.reactorAttached;
    origin = other.origin;
    u = other.u;
    v = other.v;
  }
  return *this;
}

SessionRegistry& SessionRegistry::instance() {
  static SessionRegistry registry;
  return registry;
}

SessionRegistry::Key SessionRegistry::sessionKey(AcDbObjectId id) {
  const Adesk::IntDbId value = id.asOldId();
  return {static_cast<std::uint32_t>(static_cast<std::uintptr_t>(value)), value};
}

bool SessionRegistry::registerSession(AcDbObjectId entityId, std::wstring sourcePath, const AcGePoint3d& origin,
                                      const AcGeVector3d& u, const AcGeVector3d& v) {
  removeSession(entityId);
  auto image = std::make_unique<MrSIDImage>();
  try {
    if (!image->open(sourcePath)) return false;
  } catch (...) {
    return false;
  }
  DeepZoomSession session;
  session.entityId = entityId;
  session.image = std::move(image);
  session.renderer = std::make_unique<DeepZoomRenderer>(*session.image, DecodePool::shared(), entityId);
  session.sourcePath = std::move(sourcePath);
  session.origin = origin;
  session.u = u;
  session.v = v;
  DeepZoomSession& entry = m_sessions[sessionKey(entityId)] = std::move(session);
  attachAdjustReactor(entityId, entry.reactorAttached);
  return true;
}

int SessionRegistry::registerOrUpdate(AcDbObjectId entityId, std::wstring sourcePath, const AcGePoint3d& origin,
                                      const AcGeVector3d& u, const AcGeVector3d& v) {
  const auto found = m_sessions.find(sessionKey(entityId));
  // A re-pathed definition is another file: its session starts afresh.
  if (found != m_sessions.end() && found->second.sourcePath == sourcePath) {
    found->second.origin = origin;
    found->second.u = u;
    found->second.v = v;
    return 0;
  }
  return registerSession(entityId, std::move(sourcePath), origin, u, v) ? 1 : -1;
}

void SessionRegistry::removeSession(AcDbObjectId entityId) {
  const auto found = m_sessions.find(sessionKey(entityId));
  if (found == m_sessions.end()) return;
  DeepZoomSession& session = found->second;
  if (session.renderer) {
    detachAdjustReactor(entityId, session.reactorAttached);
    session.renderer->hide();
    session.renderer->applyHostImageVisibility();
  }
  m_sessions.erase(found);
}

bool SessionRegistry::followEntity(DeepZoomSession& session) {
  OpenedObject<AcDbRasterImage> entity(session.entityId, AcDb::kForRead);
  if (!entity) return false;
  AcGePoint3d origin;
  AcGeVector3d u, v;
  entity->getOrientation(origin, u, v);
  session.origin = origin;
  session.u = u;
  session.v = v;
  return true;
}

void SessionRegistry::refreshAll() {
  if (isRefreshSuspended()) return;

  // Sessions whose entity is gone; the others take the entity's placement,
  // which a move, rotation or scaling may have changed.
  std::vector<AcDbObjectId> stale;
  for (auto& [key, session] : m_sessions) {
    if (!followEntity(session)) stale.push_back(session.entityId);
  }
  for (const AcDbObjectId id : stale) removeSession(id);

  std::vector<ScreenView> screenViews;
  if (!queryScreenViews(screenViews)) return;
  // Every image on a large screen keeps its detail: the pictures' bound
  // follows the screen's size.
  {
    ResultBuffer screen;
    double width = 0, height = 0;
    if (screen.read(L"SCREENSIZE") && screen.asPoint(width, height)) PictureBudget::shared().fitScreen(width, height);
  }

  // The view belongs to the current drawing: other drawings' images are not on screen.
  AcDbDatabase* const current = currentDatabase();
  std::vector<ImageView> views;
  std::vector<DrawingBox> pictures;
  for (auto& [key, session] : m_sessions) {
    if (!session.renderer) continue;
    if (session.entityId.database() != current) {
      session.renderer->hide();
      continue;
    }
    // Where the host shows none of the image, deep zoom neither decodes nor draws.
    ImageDisplay display;
    AcDbObjectId layerId;
    if (!readImageDisplay(session.entityId, session.renderer->isHostImageHidden(), display, layerId) ||
        !hostShowsImage(display)) {
      session.renderer->hide();
      continue;
    }
    session.renderer->setImageLayer(layerId);
    session.renderer->setClipPolygon(readClipPolygon(session.entityId));
    const double a = session.u.length();
    const double b = session.v.length();
    if (!(a > 0) || !(b > 0)) continue;
    const MrSIDImage& image = *session.image;
    // What each viewport that shows the image sees of it, at its own scale,
    // and where in the drawing its picture lies.
    views.clear();
    pictures.clear();
    const DrawingBox placed = imageBox(session.origin, session.u, session.v);
    for (const ScreenView& screen : screenViews) {
      const ViewRect& rect = screen.window;
      const PlaneRect visible =
          projectOntoImagePlane(rect.minX, rect.minY, rect.maxX, rect.maxY, session.origin, session.u, session.v);
      PixelRect pixels{};
      if (!computeVisiblePixelRect(visible, 0, 0, a, b, image.m_width, image.m_height, pixels)) continue;
      views.push_back({screen.viewport, pixels, screen.pixelsPerUnit / (image.m_width / a), visible, screen.clipped});
      pictures.push_back({std::max(rect.minX, placed.minX), std::max(rect.minY, placed.minY),
                          std::min(rect.maxX, placed.maxX), std::min(rect.maxY, placed.maxY)});
    }
    if (views.empty()) {
      session.renderer->hide();
      continue;
    }
    // What lies above the image is drawn again over its pictures, as far as it can cover them.
    session.renderer->setEntitiesAbove(entitiesOverPictures(
        readEntityBoxes(entitiesAbove(readDrawOrder(session.entityId), session.entityId)), pictures));
    session.renderer->updateViews(session.origin, session.u, session.v, views);
  }
}

void SessionRegistry::dropDatabase(AcDbDatabase* database) {
  if (database == nullptr) return;
  if (database == temporaryPlotDatabase()) {
    deleteTemporaryPlotFiles();
    plotState().savedImageFrame = -1;
  }
  for (auto it = m_sessions.begin(); it != m_sessions.end();) {
    DeepZoomSession& session = it->second;
    if (session.entityId.database() != database) {
      ++it;
      continue;
    }
    if (session.renderer) {
      detachAdjustReactor(session.entityId, session.reactorAttached);
      session.renderer->detachEntity();
      session.renderer->hide();
    }
    it = m_sessions.erase(it);
  }
}

void SessionRegistry::clearAll() {
  for (auto& [key, session] : m_sessions) {
    if (!session.renderer) continue;
    detachAdjustReactor(session.entityId, session.reactorAttached);
    // The plug-in is going: the host draws its own images again.
    session.renderer->hide();
    session.renderer->applyHostImageVisibility();
    session.renderer->detachEntity();
  }
  m_sessions.clear();
}

bool SessionRegistry::hasSession(AcDbObjectId entityId) const {
  const auto found = m_sessions.find(sessionKey(entityId));
  return found != m_sessions.end() && found->second.renderer != nullptr;
}

bool SessionRegistry::hasSessions() const { return !m_sessions.empty(); }

DeepZoomSession* SessionRegistry::find(AcDbObjectId entityId) {
  const auto found = m_sessions.find(sessionKey(entityId));
  return found != m_sessions.end() ? &found->second : nullptr;
}

void SessionRegistry::showHostImagesOf(AcDbDatabase* database) {
  forEachSession([database](DeepZoomSession& s) {
    if (s.entityId.database() == database) s.renderer->showHostImageNow();
  });
}

bool SessionRegistry::forwardAdjustments(AcDbObjectId entityId, int brightness, int contrast, int fade) {
  DeepZoomSession* const session = find(entityId);
  if (session == nullptr || !session->renderer) return false;
  session->renderer->setPendingAdjustments(brightness, contrast, fade);
  return !session->renderer->composesWith(brightness, contrast, fade);
}

void SessionRegistry::reportDecoderFaults() {
  if (isRefreshSuspended()) return;
  const std::vector<DecoderFault> faults = takeDecoderFaults();
  // One line a file: the readers of a plot's threads may all have faulted on it.
  std::vector<std::wstring> named;
  for (const DecoderFault& fault : faults) {
    if (std::find(named.begin(), named.end(), fault.path) != named.end()) continue;
    named.push_back(fault.path);
    acutPrintf(L"\nVeltrane: the decoder failed on %ls (exception 0x%08X); deep zoom is off for this image.",
               fault.path.c_str(), static_cast<unsigned>(fault.code));
  }
  for (auto& [key, session] : m_sessions) {
    if (!session.renderer) continue;
    bool faulted = session.image->decoderFaultCode() != 0;
    for (const std::wstring& path : named) faulted = faulted || path == session.sourcePath;
    if (!faulted) continue;
    detachAdjustReactor(session.entityId, session.reactorAttached);
    session.renderer->hide();
    // Waits for its decode in progress and shows the host's image again; the image stays,
    // its reader unused, until the session goes.
    session.renderer.reset();
  }
}

void SessionRegistry::pollAll() {
  if (isRefreshSuspended()) return;
  forEachSession([](DeepZoomSession& s) {
    s.renderer->poll();
    if (s.renderer->hasGivenUpRegion() && !s.unreadableReported) reportUnreadableFile(s);
  });
}

void SessionRegistry::reportUnreadableFile(DeepZoomSession& session) {
  // A fresh open tells a file that changed under the session from a read
  // that failed for another reason (memory, a passing fault), of which
  // nothing is said.
  LizardTech::LT_STATUS status = 0;
  try {
    MrSIDImage probe;
    probe.open(session.sourcePath);
    return;
  } catch (const SidOpenFailure& failure) {
    status = failure.status();
  } catch (...) {
    return;
  }
  session.unreadableReported = true;
  acutPrintf(L"\nVeltrane: deep zoom gave up on %ls: the file %ls (decoder status %u); the drawing shows its own "
             L"lower-resolution image of it.",
             session.sourcePath.c_str(), describeOpenFailureOf(session.sourcePath, status).c_str(),
             static_cast<unsigned>(status));
}

void SessionRegistry::refreshAdjustmentsAll() {
  forEachSession([](DeepZoomSession& s) { s.renderer->refreshAdjustments(); });
}

void SessionRegistry::retryFailedAll() {
  forEachSession([](DeepZoomSession& s) { s.renderer->retryFailed(); });
}

void SessionRegistry::userCommandStarted(AcDbDatabase* database) {
  ++userCommandsRunning;
  showHostImagesOf(database);
}

void SessionRegistry::userCommandEnded() {
  if (userCommandsRunning > 0) --userCommandsRunning;
}

void SessionRegistry::applyHostVisibilityAll() {
  // A command the user runs sees the images as the user left them.
  if (userCommandsRunning > 0) return;
  const PlotState& plot = plotState();
  if (plot.plotInProgress || plot.plotCommandActive || plot.backgroundPublishPending || hasTemporaryPlotImages())
    return;
  forEachSession([](DeepZoomSession& s) {
    if (!s.renderer->hostVisibilityPending()) return;
    // On a locked layer the host copy stays as the user left it, and the detail is drawn over it.
    if (imageLayerLocked(s.entityId))
      s.renderer->keepHostImageAsItIs();
    else
      s.renderer->applyHostImageVisibility();
  });
}

bool SessionRegistry::anyHostVisibilityPending() const {
  for (const auto& [key, session] : m_sessions)
    if (session.renderer && session.renderer->hostVisibilityPending()) return true;
  return false;
}

bool SessionRegistry::anyAwaitingTile() const {
  for (const auto& [key, session] : m_sessions)
    if (session.renderer && session.renderer->isAwaitingTile()) return true;
  return false;
}

bool isRefreshSuspended() {
  PlotState& plot = plotState();
  if (plot.backgroundPublishPending) {
    if (plot.plotInProgress) return true;
    if (GetTickCount64() - plot.backgroundPublishSince > kBackgroundPublishLimitMs) {
      plot.backgroundPublishPending = false;
      cleanupPlotImages();
    }
  }
  return plot.plotInProgress || plot.plotCommandActive || plot.backgroundPublishPending;
}

const PlotSessions& registryPlotSessions() {
  static const PlotSessions sessions{
      [] { return SessionRegistry::instance().hasSessions(); },
      [] {
        SessionRegistry::instance().forEachSession([](DeepZoomSession& s) { s.renderer->showHostImageNow(); });
      }};
  return sessions;
}
