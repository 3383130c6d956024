#include "tiles/entities_above.h"

#include <algorithm>

std::vector<AcDbObjectId> entitiesAbove(const std::vector<AcDbObjectId>& drawOrder, AcDbObjectId image) {
  if (image.isNull()) return {};
  const auto at = std::find(drawOrder.begin(), drawOrder.end(), image);
  if (at == drawOrder.end()) return {};
  return {at + 1, drawOrder.end()};
}
