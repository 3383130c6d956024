// The import of one .sid file into the current drawing: its definition in the
// image dictionary, a raster image entity placed from its georeference, the
// definition reactor, a deep-zoom session, and the drawing's coordinate
// system when it has none.
//
// Thread safety: main thread only, inside a command.
#pragma once

#include "gept2d.h"
#include "gept3d.h"

#include <string>

// The host status: 0 on success; 3 when the file cannot be opened or found
// or an exception ends the import; 124 without a database; otherwise the
// status of the host call that failed. Structured exceptions (a fault, the
// decoder library not bindable) are left to the caller's guard.
int importSidFile(const std::wstring& path, const AcGePoint3d& insertionPoint, double scaleX, double scaleY,
                  double rotationDeg, bool useGeoreference);
