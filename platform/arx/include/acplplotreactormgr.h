// The plot reactor manager.
#pragma once

#include "rxobject.h"
#include <vector>

class AcPlPlotReactor;

class AcPlPlotReactorMgr : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcPlPlotReactorMgr);
  void addReactor(AcPlPlotReactor* reactor);
  void removeReactor(AcPlPlotReactor* reactor);
  // The reactors, in the order added; for the host's plot engine.
  std::vector<AcPlPlotReactor*> reactors() const { return m_reactors; }

 private:
  std::vector<AcPlPlotReactor*> m_reactors;  // not owned
};

// The plot reactor manager; null only while a test hides it.
AcPlPlotReactorMgr* acplPlotReactorMgrPtr();
