// What lies above an image: the entities its space draws after it. Deep
// zoom's pictures are drawn after every entity (as transients are), so the
// drawable draws these again over its pictures, as the host draws them; only
// those that reach into a picture, since the others cannot cover it.
//
// Thread safety: pure functions over plain values.
#pragma once

#include "tiles/drawing_box.h"

#include "dbid.h"

#include <vector>

// The entities after `image` in `drawOrder` (its space's full draw order),
// in that order; empty when the image is not in it.
std::vector<AcDbObjectId> entitiesAbove(const std::vector<AcDbObjectId>& drawOrder, AcDbObjectId image);

// An entity and what the host says of its extents.
struct EntityBox {
  AcDbObjectId id;         // the entity
  bool hasExtents = false; // false: the host gave none, so it may lie anywhere
  DrawingBox extents;      // its extents in plan, when it has them
};

// Of `above` (in draw order), those that may show over one of `pictures`:
// their extents touch one, or they have none to judge by. In the same order.
std::vector<AcDbObjectId> entitiesOverPictures(const std::vector<EntityBox>& above,
                                               const std::vector<DrawingBox>& pictures);
