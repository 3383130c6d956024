// MrSIDDocReactor: restores a drawing's deep-zoom sessions when it becomes
// current, and drops them when it closes.
//
// Thread safety: main thread only; the host calls it from document notifications.
#pragma once

#include "acdocman.h"

class MrSIDDocReactor : public AcApDocManagerReactor {
 public:
  ~MrSIDDocReactor() override;
  // Drops the sessions of the document's drawing and forgets its repairs.
  void documentToBeDestroyed(AcApDocument* document) override;
  // Runs the restore under a write lock and a fault guard; a fault is
  // reported and contained, and the lock released.
  void documentBecameCurrent(AcApDocument* document) override;
};
