/*
 * Opens each entity in turn and reduces its bounds to a plan rectangle, dropping z.
 */
#include "session/entity_extents.h"

#include "plugin/host_scope.h"

#include "acdb.h"
#include "dbmain.h"

std::vector<EntityBox> readEntityBoxes(const std::vector<AcDbObjectId>& ids) {
  std::vector<EntityBox> boxes;
  boxes.reserve(ids.size());
  for (const AcDbObjectId id : ids) {
    // Marked as without extents until bounds() succeeds; a failure still adds a box, so results
    // match `ids` in number and order.
    EntityBox box{id, false, {}};
    OpenedObject<AcDbEntity> entity(id, AcDb::kForRead);
    AcDbExtents extents;
    if (entity && entity->bounds(extents)) {
      box.hasExtents = true;
      box.extents = {extents.minPoint().x, extents.minPoint().y, extents.maxPoint().x, extents.maxPoint().y};
    }
    boxes.push_back(box);
  }
  return boxes;
}
