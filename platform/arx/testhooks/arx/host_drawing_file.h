// Drawing files of the simulated host: a small text format that keeps every
// database object (dictionaries, tables, layouts, viewports, image
// definitions and images, raster variables, geographic data) and the
// drawing's view state. Used by the simulated host and tests; never by the
// plug-in. Thread-safety: main thread only.
#pragma once

#include "dbmain.h"

#include <memory>
#include <string>

namespace arx_host {

// Writes every object that is not erased. False with a reason on failure.
bool saveDrawing(const AcDbDatabase* database, const std::wstring& path, std::wstring& error);
// Reads a drawing into a new database; null with a reason (and the line)
// when the file cannot be read or does not parse. Image definitions that
// were loaded when saved are loaded again.
std::unique_ptr<AcDbDatabase> readDrawing(const std::wstring& path, std::wstring& error);

}  // namespace arx_host
