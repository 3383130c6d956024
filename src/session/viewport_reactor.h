// MrSIDViewportReactor: the editor's view changes and command ends, which
// drive the deep-zoom refresh, the command starts and ends that tell a plot
// run, and the saves around which hidden host images are shown.
//
// Thread safety: the host notifies on its main thread; the reactor keeps no state.
#pragma once

#include "aced.h"
#include "adesk.h"
#include "dbmain.h"

class MrSIDViewportReactor : public AcEditorReactor {
 public:
  ~MrSIDViewportReactor() override = default;
  void commandWillStart(const ACHAR* commandName) override;
  void commandEnded(const ACHAR* commandName) override;
  void commandCancelled(const ACHAR* commandName) override;
  void commandFailed(const ACHAR* commandName) override;
  void viewChanged() override;
  // A drawing is never saved with an image that deep zoom hides.
  void beginSave(AcDbDatabase* database, const ACHAR* intendedName) override;
  void saveComplete(AcDbDatabase* database, const ACHAR* actualName) override;
  void abortSave(AcDbDatabase* database) override;

 private:
  void endAbandonedCommand(const ACHAR* commandName);
};
