// A scoped holder that keeps a drawing from recording undo: the plug-in's
// own display changes (hiding a host image under deep zoom's detail) are
// not the user's to undo. The former setting comes back when it goes.
//
// Thread safety: main thread only, like the database it holds.
#pragma once

#include "dbmain.h"

class UndoRecordingOff {
 public:
  // Null holds nothing.
  explicit UndoRecordingOff(AcDbDatabase* database)
      : database(database), wasRecording(database != nullptr && database->undoRecording()) {
    if (database != nullptr) database->disableUndoRecording(true);
  }
  ~UndoRecordingOff() {
    if (database != nullptr) database->disableUndoRecording(!wasRecording);
  }
  UndoRecordingOff(const UndoRecordingOff&) = delete;
  UndoRecordingOff& operator=(const UndoRecordingOff&) = delete;

 private:
  AcDbDatabase* const database;  // the drawing that records no undo meanwhile, or null
  const bool wasRecording;       // it recorded undo before
};
