// Reads what the host says of entities' extents, so that deep zoom draws
// again over its pictures only what can cover them.
//
// Thread safety: main thread only, like every host object.
#pragma once

#include "tiles/entities_above.h"

#include "dbid.h"

#include <vector>

// Each of `ids` with its extents in plan as its bounds() gives them; one
// that cannot be opened or gives none is marked as having none.
std::vector<EntityBox> readEntityBoxes(const std::vector<AcDbObjectId>& ids);
