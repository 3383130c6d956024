#include "plot/plot_state.h"
#include "plot/plot_tiles.h"
#include "plugin/host_scope.h"

#include "acadstrc.h"
#include "acdb.h"
#include "adesk.h"
#include "dbdict.h"
#include "dbsymtb.h"
#include "gevec3d.h"
#include "imgdef.h"
#include "imgent.h"

#include <cwchar>
#include <memory>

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

// Appends `image` to the owner block of `entityId`, on that entity's layer.
bool appendBeside(AcDbObjectId entityId, AcDbRasterImage* image, AcDbObjectId& imageId) {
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
  return owner->appendAcDbEntity(imageId, image) == Acad::eOk;
}

}  // namespace

bool attachPlotTile(const PlotTile& tile, std::int32_t imageWidth, std::int32_t imageHeight, AcDbObjectId entityId,
                    const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v) {
  if (imageWidth <= 0 || imageHeight <= 0 || tile.bitmapPath.empty()) return false;
  try {
    AcDbDatabase* database = entityId.database();
    if (database == nullptr) return false;
    const Adjustments adjustments = readAdjustments(entityId);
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

    AcDbObjectId imageId;
    if (!appendBeside(entityId, image.get(), imageId)) {
      image.reset();
      removeDefinition(database, definitionId);
      return false;
    }
    image.release()->close();  // the owner block owns it now
    plotState().temporaryPlotImages.push_back({imageId, definitionId, tile.bitmapPath});
    return true;
  } catch (...) {
    return false;
  }
}
