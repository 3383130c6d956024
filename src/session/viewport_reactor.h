// MrSIDViewportReactor: the editor's view changes and command ends, which
// drive the deep-zoom refresh, and the command starts and ends that tell a
// plot run.
//
// Thread safety: the host notifies on its main thread; the reactor keeps no state.
#pragma once

#include "arx/editor.h"

class MrSIDViewportReactor : public AcEditorReactor {
 public:
  ~MrSIDViewportReactor() override = default;
  void commandWillStart(const ACHAR* commandName) override;
  void commandEnded(const ACHAR* commandName) override;
  void commandCancelled(const ACHAR* commandName) override;
  void commandFailed(const ACHAR* commandName) override;
  void viewChanged() override;

 private:
  void endAbandonedCommand(const ACHAR* commandName);
};
