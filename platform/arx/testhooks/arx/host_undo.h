// Undo as the host runs it: U and UNDO undo the last groups of the current
// drawing (see dbmain.h for what a group records). Used by the simulated host
// and tests; never by the plug-in. Thread-safety: main thread only.
#pragma once

#include <string>
#include <vector>

class AcDbDatabase;

namespace arx_host {

// Undoes the last `count` groups of `database`, newest first; returns the
// names of the groups undone (the command, or "lock" for a document lock
// taken outside a command).
std::vector<std::wstring> undoLastGroups(AcDbDatabase* database, int count);
// How many groups can be undone.
int undoGroupCount(const AcDbDatabase* database);

}  // namespace arx_host
