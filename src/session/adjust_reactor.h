// OrvelleAdjustReactor: tells deep zoom when an image entity with a session
// changes (brightness, contrast, fade, placement) or is erased.
//
// Thread safety: the host notifies on its main thread; the reactor keeps no state.
#pragma once

#include "adesk.h"
#include "dbid.h"
#include "dbmain.h"

class OrvelleAdjustReactor : public AcDbObjectReactor {
 public:
  ~OrvelleAdjustReactor() override = default;
  void erased(const AcDbObject* object, Adesk::Boolean erasing = true) override;
  void modified(const AcDbObject* object) override;
};

// The one reactor, alive as long as the plug-in.
OrvelleAdjustReactor& adjustReactor();

// Adds the reactor to the entity unless `attached`; sets `attached` once added.
void attachAdjustReactor(AcDbObjectId entityId, bool& attached);
// Removes the reactor from the entity if `attached`; clears it once removed.
void detachAdjustReactor(AcDbObjectId entityId, bool& attached);
