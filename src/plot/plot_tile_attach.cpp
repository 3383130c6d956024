#include "plot/plot_state.h"
#include "plot/plot_tiles.h"
#include "plugin/host_scope.h"
#include "tiles/image_clip.h"

#include "acadstrc.h"
#include "acdb.h"
#include "adesk.h"
#include "dbdict.h"
#include "dbidar.h"
#include "dbsymtb.h"
#include "gept2dar.h"
#include "gevec3d.h"
#include "imgdef.h"
#include "imgent.h"
#include "sorttab.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <vector>

namespace {

// The source entity's adjustments; the host's defaults when it cannot be read.
struct Adjustments {
  Adesk::Int8 brightness = 50;  // 0..100
  Adesk::Int8 contrast = 50;    // 0..100
  Adesk::Int8 fade = 0;         // 0..100
};

Adjustments readAdjustments(AcDbObjectId entityId) {
  Adjustments result;
  OpenedObject<AcDbRasterImage> source;
  if (source.open(entityId, AcDb::kForRead) == Acad::eOk) {
    result.brightness = source->brightness();
    result.contrast = source->contrast();
    result.fade = source->fade();
  }
  return result;
}

// The source's clip boundary while clipping is on, in fractions of its
// width and height (y up); empty when it is not clipped.
std::vector<ClipPoint> readClipFractions(AcDbObjectId entityId) {
  std::vector<ClipPoint> boundary;
  AcDbObjectId definitionId;
  {
    OpenedObject<AcDbRasterImage> source(entityId, AcDb::kForRead);
    if (!source || !source->isClipped()) return {};
    const AcGePoint2dArray& points = source->clipBoundary();
    for (int i = 0; i < points.length(); ++i) boundary.push_back({points[i].x, points[i].y});
    definitionId = source->imageDefId();
  }
  // The boundary counts the pixels of the host's own copy, which the definition sizes.
  OpenedObject<AcDbRasterImageDef> definition(definitionId, AcDb::kForRead);
  if (!definition) return {};
  return clipPolygonInDrawing(boundary, definition->size().x, definition->size().y, {0, 0}, {1, 0}, {0, 1});
}

// The part of the source's clip (in its fractions) that falls on the tile,
// in the tile bitmap's own pixel coordinates; empty when none does.
AcGePoint2dArray tileClipBoundary(const std::vector<ClipPoint>& fractions, const PlotTile& tile, double W, double H) {
  const double s0 = tile.x / W, s1 = (tile.x + static_cast<double>(tile.width)) / W;
  const double t0 = 1.0 - (tile.y + static_cast<double>(tile.height)) / H, t1 = 1.0 - tile.y / H;
  AcGePoint2dArray points;
  for (const ClipPoint& p : clipPolygonToRect(fractions, s0, t0, s1, t1))
    points.append(AcGePoint2d((p.x - s0) / (s1 - s0) * tile.outWidth - 0.5, (p.y - t0) / (t1 - t0) * tile.outHeight - 0.5));
  return points;
}

// Creates the tile's definition in the image dictionary, loaded from its
// bitmap; a null id, with nothing left, on any failure.
AcDbObjectId addDefinition(AcDbDatabase* database, const PlotTile& tile) {
  AcDbObjectId dictionaryId = AcDbRasterImageDef::imageDictionary(database);
  if (dictionaryId.isNull() && AcDbRasterImageDef::createImageDictionary(database, dictionaryId) != Acad::eOk)
    return {};
  OpenedObject<AcDbDictionary> dictionary;
  if (dictionary.open(dictionaryId, AcDb::kForWrite) != Acad::eOk) return {};

  wchar_t name[64];
  std::swprintf(name, 64, L"MrSID_PlotView_%d", tile.index);
  auto definition = std::make_unique<AcDbRasterImageDef>();
  AcDbObjectId definitionId;
  if (definition->setSourceFileName(tile.bitmapPath.c_str()) != Acad::eOk || definition->load() != Acad::eOk ||
      dictionary->setAt(name, definition.get(), definitionId) != Acad::eOk)
    return {};
  definition.release()->close();  // the database owns it now
  return definitionId;
}

// Takes a definition this attach added out of the drawing again.
void removeDefinition(AcDbDatabase* database, AcDbObjectId definitionId) {
  OpenedObject<AcDbDictionary> dictionary;
  if (dictionary.open(AcDbRasterImageDef::imageDictionary(database), AcDb::kForWrite) == Acad::eOk) dictionary->remove(definitionId);
  dictionary.close();
  OpenedObject<AcDbRasterImageDef> definition;
  if (definition.open(definitionId, AcDb::kForWrite) == Acad::eOk) {
    definition->unload(true);
    definition->erase(true);
  }
}

// Puts the appended tile `imageId` directly above its source `entityId` in
// the block's draw order: what the user put above the source stays above
// the tile, and the order of the drawing's own entities does not change.
bool moveAboveSource(AcDbBlockTableRecord& owner, AcDbObjectId imageId, AcDbObjectId entityId) {
  AcDbSortentsTable* opened = nullptr;
  if (owner.getSortentsTable(opened, AcDb::kForWrite, true) != Acad::eOk || opened == nullptr) return false;
  OpenedObject<AcDbSortentsTable> table(opened);
  AcDbObjectIdArray moved;
  moved.append(imageId);
  return table->moveAbove(moved, entityId) == Acad::eOk;
}

// Appends `image` to the owner block of `entityId`, on that entity's layer,
// directly above it in draw order. False when it was not appended; an
// appended image that could not be ordered is erased and `ordered` false.
bool appendBeside(AcDbObjectId entityId, AcDbRasterImage* image, AcDbObjectId& imageId, bool& ordered) {
  ordered = false;
  AcDbObjectId ownerId;
  {
    OpenedObject<AcDbEntity> source;
    if (source.open(entityId, AcDb::kForRead) != Acad::eOk) return false;
    ownerId = source->ownerId();
    if (!source->layerId().isNull()) image->setLayer(source->layerId(), true, false);
  }
  if (ownerId.isNull()) return false;
  OpenedObject<AcDbBlockTableRecord> owner;
  if (owner.open(ownerId, AcDb::kForWrite) != Acad::eOk) return false;
  if (owner->appendAcDbEntity(imageId, image) != Acad::eOk) return false;
  ordered = moveAboveSource(*owner, imageId, entityId);
  // A tile over everything the user put above its source would hide it.
  if (!ordered) image->erase(true);
  return true;
}

}  // namespace

bool attachPlotTile(const PlotTile& tile, std::int32_t imageWidth, std::int32_t imageHeight, AcDbObjectId entityId,
                    const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v) {
  if (imageWidth <= 0 || imageHeight <= 0 || tile.bitmapPath.empty()) return false;
  try {
    AcDbDatabase* database = entityId.database();
    if (database == nullptr) return false;
    const Adjustments adjustments = readAdjustments(entityId);
    const std::vector<ClipPoint> clip = readClipFractions(entityId);
    AcGePoint2dArray tileClip;
    if (!clip.empty()) {
      tileClip = tileClipBoundary(clip, tile, imageWidth, imageHeight);
      // The boundary leaves nothing of this tile: the host shows nothing there either.
      if (tileClip.length() == 0) {
        DeleteFileW(tile.bitmapPath.c_str());
        return true;
      }
    }
    const AcDbObjectId definitionId = addDefinition(database, tile);
    if (definitionId.isNull()) return false;

    // Source row 0 is the image's top and v points up: the tile's lower edge
    // lies y + height rows below the top.
    const double W = imageWidth, H = imageHeight;
    const AcGePoint3d tileOrigin = origin + u * (tile.x / W) + v * (1.0 - (tile.y + static_cast<double>(tile.height)) / H);
    const AcGeVector3d tileU = u * (tile.width / W);
    const AcGeVector3d tileV = v * (tile.height / H);

    auto image = std::make_unique<AcDbRasterImage>();
    image->setDatabaseDefaults(database);
    image->setImageDefId(definitionId);
    image->setOrientation(tileOrigin, tileU, tileV);
    image->setDisplayOpt(AcDbRasterImage::kShow, true);
    image->setDisplayOpt(AcDbRasterImage::kShowUnAligned, true);
    image->setBrightness(adjustments.brightness);
    image->setContrast(adjustments.contrast);
    image->setFade(adjustments.fade);
    // Each tile carries the part of the source's boundary that falls on it.
    if (tileClip.length() != 0 && image->setClipBoundary(AcDbRasterImage::kPoly, tileClip) == Acad::eOk)
      image->setDisplayOpt(AcDbRasterImage::kClip, true);

    AcDbObjectId imageId;
    bool ordered = false;
    if (!appendBeside(entityId, image.get(), imageId, ordered)) {
      image.reset();
      removeDefinition(database, definitionId);
      return false;
    }
    image.release()->close();  // the owner block owns it now
    if (!ordered) {
      removeDefinition(database, definitionId);
      return false;
    }
    plotState().temporaryPlotImages.push_back({imageId, definitionId, tile.bitmapPath});
    return true;
  } catch (...) {
    return false;
  }
}
