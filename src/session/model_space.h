// Model space of a drawing and the raster images in it.
//
// Thread safety: main thread only.
#pragma once

#include "plugin/host_scope.h"

#include "acadstrc.h"
#include "acdb.h"
#include "dbid.h"
#include "dbsymtb.h"

#include <memory>
#include <vector>

class AcDbDatabase;

// A raster image entity of model space and the definition it uses.
struct ModelSpaceImage {
  AcDbObjectId imageId;       // the AcDbRasterImage entity
  AcDbObjectId definitionId;  // its imageDefId()
};

// Opens the database's "*Model_Space" record through its block table (read),
// closing the table again. The status of the first step that failed.
Acad::ErrorStatus openModelSpace(AcDbDatabase* database, AcDb::OpenMode mode, OpenedObject<AcDbBlockTableRecord>& space);

// Every raster image entity of the open block, not erased, in the block's
// order; each entity is opened for read and closed again.
std::vector<ModelSpaceImage> rasterImagesOf(const AcDbBlockTableRecord& block);
