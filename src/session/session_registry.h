// SessionRegistry: the deep-zoom sessions of every open drawing, one per
// .sid-backed raster image entity, and the sweeps the refresh timer drives.
//
// Thread safety: main thread only; the registry takes no lock. The only
// other threads touching a session are the shared decode pool's, which read
// the session's image; a renderer is therefore always destroyed before it.
#pragma once

#include "adesk.h"
#include "dbid.h"
#include "dbmain.h"
#include "gept2d.h"
#include "gept3d.h"
#include "gevec3d.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

class AcDbDatabase;
class DeepZoomRenderer;
class MrSIDImage;

// One image entity's deep zoom.
struct DeepZoomSession {
  DeepZoomSession();
  ~DeepZoomSession();  // renderer first, then image
  DeepZoomSession(DeepZoomSession&&) noexcept;
  DeepZoomSession& operator=(DeepZoomSession&&) noexcept;

  AcDbObjectId entityId;                        // the raster image entity drawn for
  std::unique_ptr<MrSIDImage> image;            // open on sourcePath
  std::unique_ptr<DeepZoomRenderer> renderer;   // built on image; null while built or torn down, and for
                                                // good once the decoder faulted on the file (deep zoom off)
  std::wstring sourcePath;                      // the .sid file, as registered
  bool reactorAttached = false;                 // the adjust reactor is on the entity
  bool unreadableReported = false;              // deep zoom gave the file up as unreadable, and said so
  AcGePoint3d origin;                           // the image's lower-left corner in drawing units
  AcGeVector3d u;                               // width vector: origin to the lower-right corner
  AcGeVector3d v;                               // height vector: origin to the upper-left corner
};

class SessionRegistry {
 public:
  // The process-wide registry.
  static SessionRegistry& instance();

  // Creates or replaces the session of `entityId`. False when the file
  // cannot be opened: nothing is stored and a former session is gone.
  bool registerSession(AcDbObjectId entityId, std::wstring sourcePath, const AcGePoint3d& origin,
                       const AcGeVector3d& u, const AcGeVector3d& v);
  // +1 a new session, 0 an existing one whose placement was updated,
  // -1 the file cannot be opened. A session whose path differs from
  // `sourcePath` is registered afresh.
  int registerOrUpdate(AcDbObjectId entityId, std::wstring sourcePath, const AcGePoint3d& origin,
                       const AcGeVector3d& u, const AcGeVector3d& v);
  // Drops the entity's session, showing the host's own image again.
  void removeSession(AcDbObjectId entityId);
  // Re-evaluates every session of the current drawing against the current view.
  void refreshAll();
  // Drops the sessions of a drawing about to close, without touching it.
  void dropDatabase(AcDbDatabase* database);
  // Drops every session (unload), showing images hidden by deep zoom again.
  void clearAll();

  bool hasSession(AcDbObjectId entityId) const;
  bool hasSessions() const;
  // The session of an entity, or null.
  DeepZoomSession* find(AcDbObjectId entityId);
  // Calls `visit(session)` for every session with a renderer, in key order.
  // Where an entity's session stands: ascending by the id's low 32 bits, the
  // full id breaking ties so that ids sharing their low 32 bits keep a
  // session each.
  using Key = std::pair<std::uint32_t, Adesk::IntDbId>;
  static Key sessionKey(AcDbObjectId id);

  template <typename Visit>
  void forEachSession(Visit&& visit) {
    for (auto& [key, session] : m_sessions)
      if (session.renderer) visit(session);
  }
  // Calls `visit(session)` for every session whose deep zoom is off (no
  // renderer: the decoder faulted on its file), in key order.
  template <typename Visit>
  void forEachSessionOff(Visit&& visit) {
    for (auto& [key, session] : m_sessions)
      if (!session.renderer) visit(session);
  }
  // Shows the host images that deep zoom hides in `database` while keeping
  // the wish to hide them (a save or a plot must not store them hidden).
  void showHostImagesOf(AcDbDatabase* database);
  // A command other than a view command starts in `database`: the host
  // images deep zoom hides there are shown until it ends, so that what it
  // reads and changes is the user's own setting (deep zoom tells its own
  // switching from the user's this way).
  void userCommandStarted(AcDbDatabase* database);
  void userCommandEnded();
  // Hands the entity's adjustments to its renderer; true when they are not
  // those its pictures are composed with (a refresh composes them anew).
  bool forwardAdjustments(AcDbObjectId entityId, int brightness, int contrast, int fade);

  // Main thread: prints each decoder fault not yet reported, once, and turns
  // deep zoom off for the sessions of the faulted file and of every image
  // whose reader faulted; their host images show again. Waits while a plot runs.
  void reportDecoderFaults();

  // Shows the tiles that arrived; then names, once a session, a file whose
  // region deep zoom gave up on because the file can no longer be opened
  // (truncated, replaced or deleted since).
  void pollAll();
  void refreshAdjustmentsAll();
  void retryFailedAll();
  void applyHostVisibilityAll();
  bool anyHostVisibilityPending() const;
  bool anyAwaitingTile() const;

 private:
  // Takes the entity's current placement; false when it cannot be opened.
  static bool followEntity(DeepZoomSession& session);
  // After the session's region was given up: prints one line naming the
  // file when it cannot be opened any more.
  static void reportUnreadableFile(DeepZoomSession& session);

  std::map<Key, DeepZoomSession> m_sessions;  // every session, in key order
  int userCommandsRunning = 0;                // commands other than view commands now running
};

// True while a plot or publish is under way; deep zoom then stands still.
bool isRefreshSuspended();

struct PlotSessions;
// What plot detection needs of the sessions, bound to the registry.
const PlotSessions& registryPlotSessions();
