#include "session/adjust_reactor.h"

#include "plugin/host_scope.h"
#include "session/refresh_timer.h"
#include "session/session_registry.h"

#include "acdb.h"
#include "adesk.h"
#include "gevec3d.h"
#include "imgent.h"

namespace {

// The entity behind a notification, when deep zoom has a session for it.
const AcDbRasterImage* sessionImage(const AcDbObject* object) {
  const AcDbRasterImage* const entity = AcDbRasterImage::cast(object);
  if (entity == nullptr || entity->objectId().isNull()) return nullptr;
  return SessionRegistry::instance().hasSession(entity->objectId()) ? entity : nullptr;
}

}  // namespace

OrvelleAdjustReactor& adjustReactor() {
  static OrvelleAdjustReactor reactor;
  return reactor;
}

void OrvelleAdjustReactor::modified(const AcDbObject* object) {
  try {
    const AcDbRasterImage* const entity = sessionImage(object);
    if (entity == nullptr) return;
    SessionRegistry& registry = SessionRegistry::instance();
    // Most changes are none of deep zoom's business: among them, the host
    // image hidden or shown by deep zoom itself, which must not cost a sweep.
    const bool adjusted =
        registry.forwardAdjustments(entity->objectId(), entity->brightness(), entity->contrast(), entity->fade());

    // A moved, rotated or scaled image needs the view projected anew.
    AcGePoint3d origin;
    AcGeVector3d u, v;
    entity->getOrientation(origin, u, v);
    const DeepZoomSession* const session = registry.find(entity->objectId());
    if (session != nullptr && (session->origin != origin || session->u != u || session->v != v)) {
      requestViewRefresh();
    } else if (adjusted) {
      requestRefresh();
    }
  } catch (...) {
    // A notification must not throw into the host; the next refresh catches up.
  }
}

void OrvelleAdjustReactor::erased(const AcDbObject* object, Adesk::Boolean /*erasing*/) {
  try {
    if (sessionImage(object) == nullptr) return;
    // The stale sweep of a full refresh drops the session and its picture.
    requestViewRefresh();
  } catch (...) {
  }
}

// A transient reactor is no change to the drawing: the entity is opened for
// read, so that no document write lock is needed (the refresh holds a read
// lock, unload none). Erased entities are opened too, so that no reactor of
// the plug-in stays behind on them.
void attachAdjustReactor(AcDbObjectId entityId, bool& attached) {
  if (attached || entityId.isNull()) return;
  OpenedObject<AcDbRasterImage> entity(entityId, AcDb::kForRead);
  if (!entity) return;
  entity->addReactor(&adjustReactor());
  attached = true;
}

void detachAdjustReactor(AcDbObjectId entityId, bool& attached) {
  if (!attached || entityId.isNull()) return;
  OpenedObject<AcDbRasterImage> entity(entityId, AcDb::kForRead, true);
  if (!entity) return;
  entity->removeReactor(&adjustReactor());
  attached = false;
}
