// Reads the draw order of the space an entity lies in.
//
// Thread safety: main thread only, like every host object.
#pragma once

#include "dbid.h"

#include <vector>

// The entities of `entityId`'s owner block in the order the host draws
// them: by the block's draw order table where it has one, else in the order
// appended. Empty when the block cannot be read.
std::vector<AcDbObjectId> readDrawOrder(AcDbObjectId entityId);
