/*
 * Answers three questions about an image entity: how it is to be shown, whether its layer is
 * locked, and what its clip outline is in drawing units. Each reader copies what it needs while
 * the entity is open and lets it close before opening the layer record or image definition. An
 * entity that cannot be opened gives false or an empty polygon.
 */
#include "session/image_display.h"

#include "plugin/host_scope.h"

#include "acdb.h"
#include "dbsymtb.h"
#include "gept2dar.h"
#include "gept3d.h"
#include "gevec3d.h"
#include "imgdef.h"
#include "imgent.h"

bool readImageDisplay(AcDbObjectId entityId, bool hiddenForDetail, ImageDisplay& display, AcDbObjectId& layerId) {
  ImageDisplay read;
  AcDbObjectId layer;
  {
    OpenedObject<AcDbRasterImage> entity(entityId, AcDb::kForRead);
    if (!entity) return false;
    read.visible = entity->visibility() == AcDb::kVisible;
    read.showOption = entity->isSetDisplayOpt(AcDbRasterImage::kShow);
    read.showImage = entity->isImageShown();
    layer = entity->layerId();
  }
  read.hiddenForDetail = hiddenForDetail;
  // With no layer, or a record that does not open, layerOff and layerFrozen keep the defaults of
  // ImageDisplay and the call still succeeds.
  if (!layer.isNull()) {
    OpenedObject<AcDbLayerTableRecord> record(layer, AcDb::kForRead);
    if (record) {
      read.layerOff = record->isOff();
      read.layerFrozen = record->isFrozen();
    }
  }
  display = read;
  layerId = layer;
  return true;
}

bool imageLayerLocked(AcDbObjectId entityId) {
  AcDbObjectId layer;
  {
    OpenedObject<AcDbRasterImage> entity(entityId, AcDb::kForRead);
    // An entity or layer that cannot be read counts as not locked.
    if (!entity) return false;
    layer = entity->layerId();
  }
  if (layer.isNull()) return false;
  OpenedObject<AcDbLayerTableRecord> record(layer, AcDb::kForRead);
  return record && record->isLocked();
}

std::vector<ClipPoint> readClipPolygon(AcDbObjectId entityId) {
  std::vector<ClipPoint> boundary;
  AcDbObjectId definitionId;
  AcGePoint3d origin;
  AcGeVector3d u, v;
  {
    OpenedObject<AcDbRasterImage> entity(entityId, AcDb::kForRead);
    if (!entity || !entity->isClipped()) return {};
    const AcGePoint2dArray& points = entity->clipBoundary();
    // Copied because points refers to the entity's own array, and the entity closes before the
    // conversion.
    for (int i = 0; i < points.length(); ++i) boundary.push_back({points[i].x, points[i].y});
    definitionId = entity->imageDefId();
    entity->getOrientation(origin, u, v);
  }
  // The boundary counts the pixels of the host's own copy, which the definition sizes.
  OpenedObject<AcDbRasterImageDef> definition(definitionId, AcDb::kForRead);
  if (!definition) return {};
  return clipPolygonInDrawing(boundary, definition->size().x, definition->size().y, {origin.x, origin.y},
                              {u.x, u.y}, {v.x, v.y});
}
