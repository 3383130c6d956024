/*
 * Cuts the draw order just behind the image, then thins that tail to the entities whose boxes
 * reach a picture.
 */
#include "tiles/entities_above.h"

#include <algorithm>

std::vector<AcDbObjectId> entitiesAbove(const std::vector<AcDbObjectId>& drawOrder, AcDbObjectId image) {
  if (image.isNull()) return {};
  const auto at = std::find(drawOrder.begin(), drawOrder.end(), image);
  // Without this return, at + 1 would step past the end.
  if (at == drawOrder.end()) return {};
  return {at + 1, drawOrder.end()};
}

namespace {

bool touches(const DrawingBox& a, const DrawingBox& b) {
  // Edges count: x ranges 0 to 2 and 2 to 5 touch at 2.
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

}  // namespace

std::vector<AcDbObjectId> entitiesOverPictures(const std::vector<EntityBox>& above,
                                               const std::vector<DrawingBox>& pictures) {
  std::vector<AcDbObjectId> over;
  if (pictures.empty()) return over;
  for (const EntityBox& entity : above) {
    // A box with a NaN edge touches nothing by the comparisons above: kept, as one without extents.
    const DrawingBox& e = entity.extents;
    // Inverted extents, such as minX 1 with maxX 0, are treated as none, so the entity is kept.
    const bool judged = entity.hasExtents && e.minX <= e.maxX && e.minY <= e.maxY;
    if (!judged || std::any_of(pictures.begin(), pictures.end(),
                               [&](const DrawingBox& picture) { return touches(e, picture); }))
      over.push_back(entity.id);
  }
  return over;
}
