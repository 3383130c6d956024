// The editor and its reactors: command and view notifications.
//
// The host notifies every added reactor, in the order added, on the main
// thread. A reactor removed while a notification is delivered gets no more.
// Thread-safety: main thread only.
#pragma once

#include "acdb.h"
#include "acadstrc.h"
#include "dbidar.h"
#include "rxobject.h"

#include <vector>

class AcDbDatabase;

class AcEditorReactor : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcEditorReactor);
  // Each gets the command's global name.
  virtual void commandWillStart(const ACHAR* commandName);
  virtual void commandEnded(const ACHAR* commandName);
  virtual void commandCancelled(const ACHAR* commandName);
  virtual void commandFailed(const ACHAR* commandName);
  // The view of the current viewport changed (zoom, pan, space switch, ...).
  virtual void viewChanged();
  // A drawing is about to be written to `intendedName`; then either
  // saveComplete with the name written, or abortSave when writing failed.
  virtual void beginSave(AcDbDatabase* database, const ACHAR* intendedName);
  virtual void saveComplete(AcDbDatabase* database, const ACHAR* actualName);
  virtual void abortSave(AcDbDatabase* database);
};

class AcEditor : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcEditor);
  void addReactor(AcEditorReactor* reactor);
  void removeReactor(AcEditorReactor* reactor);

 private:
  friend struct AcEditorAccess;  // the host's notifications
  std::vector<AcEditorReactor*> m_reactors;  // in the order added; not owned
};

// Freezes, thaws or resets (thaws all of) the listed layers in the floating
// viewport `vpId`, which must not be open. eInvalidInput for an id that is
// not a viewport, or a listed id that is not a layer of its drawing.
Acad::ErrorStatus acedVPLayer(const AcDbObjectId& vpId, const AcDbObjectIdArray& layerIds,
                              AcDb::VpFreezeOps operation);
