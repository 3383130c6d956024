// Moving raster images from one image definition of a file to another of the
// same file, so that the earlier definition can go.
//
// Thread safety: main thread only, under the document's write lock.
#pragma once

#include "dbid.h"
#include "dbmain.h"
#include "imgdef.h"

class AcDbDatabase;
class AcDbRasterImageDef;

// Points every raster image of the drawing (any block) that uses `fromId` at
// `to` (open for write), carries its definition link along, and erases the
// earlier definition once no image uses it. True when it was erased.
bool moveImagesToDefinition(AcDbDatabase* database, AcDbObjectId fromId, AcDbRasterImageDef& to);
