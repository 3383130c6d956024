// What lies above an image: the entities its space draws after it. Deep
// zoom's pictures are drawn after every entity (as transients are), so the
// drawable draws these again over its pictures, as the host draws them.
//
// Thread safety: pure functions over plain values.
#pragma once

#include "dbid.h"

#include <vector>

// The entities after `image` in `drawOrder` (its space's full draw order),
// in that order; empty when the image is not in it.
std::vector<AcDbObjectId> entitiesAbove(const std::vector<AcDbObjectId>& drawOrder, AcDbObjectId image);
