/*
 * Imports one .sid file by reading it, computing its place, registering a definition and then
 * adding the entity that shows it. The decoder object lives just long enough to supply size,
 * georeference and WKT, and the placement is settled before the drawing is touched. The definition
 * must be in the image dictionary and loaded before the entity refers to its id; the reactor and
 * the deep-zoom session in turn need the entity's id. New objects belong to a unique_ptr until the
 * database accepts them, then to an OpenedObject that closes them.
 */
#include "plugin/import_sid_file.h"

#include "image/mrsid_image.h"
#include "image/open_failure.h"
#include "image/structured_guard.h"
#include "plugin/host_scope.h"
#include "plugin/image_definition_name.h"
#include "plugin/import_placement.h"
#include "plugin/move_images.h"
#include "session/model_space.h"
#include "session/session_registry.h"

#include "acadstrc.h"
#include "acdb.h"
#include "acdocman.h"
#include "acutads.h"
#include "dbdict.h"
#include "dbGeoData.h"
#include "dbmain.h"
#include "gevec2d.h"
#include "imgdef.h"
#include "imgent.h"

#include <io.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int kFailed = 3;       // file not opened or found, or an exception
constexpr int kNoDatabase = 124;

// Narrowed to 32 bits to suit %x, so the number is for messages and not for finding the object
// again.
unsigned idNumber(AcDbObjectId id) { return static_cast<unsigned>(id.asOldId()); }

// Says nothing for a file without a georeference. With PROJCS["WGS 84 / UTM zone 33N", ...] the
// name printed is WGS 84 / UTM zone 33N; a WKT without a quoted name after its bracket gets the
// general line instead.
void reportCrs(const MrSIDImage& image) {
  if (!image.m_georeferenced) return;
  if (image.m_wkt.empty()) {
    acutPrintf(L"\nMrSID Import: WARNING - No CRS/WKT found. Image may not align with georeferenced basemaps.");
    return;
  }
  const std::wstring name = crsNameOf(image.m_wkt);
  if (!name.empty())
    acutPrintf(L"\nMrSID Import: CRS = %s", name.c_str());
  else
    acutPrintf(L"\nMrSID Import: WKT CRS present (use MRSIDINFO for details)");
  acutPrintf(L"\nMrSID Import: Ensure drawing coordinate system matches the raster CRS for proper OSM alignment.");
}

// Null when there is no document manager, no active document or no database; importSteps turns
// that into kNoDatabase.
AcDbDatabase* currentDatabase() {
  AcApDocManager* documents = acDocManagerPtr();
  AcApDocument* document = documents != nullptr ? documents->mdiActiveDocument() : nullptr;
  return document != nullptr ? document->database() : nullptr;
}

// load(), with an exception counted as status 3; structured exceptions go on
// to the command's guard.
int loadDefinition(AcDbRasterImageDef& definition) {
  try {
    return definition.load();
  } catch (const StructuredFailure&) {
    throw;
  } catch (...) {
    return kFailed;
  }
}

// Tries the definition as it stands, then once more with the path as active file name. An
// exception in the first load also earns the second try, and the second status is the one
// reported.
int loadWithRetry(AcDbRasterImageDef& definition, const std::wstring& path) {
  int status = loadDefinition(definition);
  if (status == Acad::eOk) return status;
  try {
    definition.setActiveFileName(path.c_str());
  } catch (const StructuredFailure&) {
    // This handler has to stand before catch (...), which would otherwise turn a fault into
    // kFailed and hide it from the guard.
    throw;
  } catch (...) {
    return kFailed;
  }
  return loadDefinition(definition);
}

// Takes a definition that failed to load out of the dictionary again, and
// gives the name back to the definition it displaced, if any.
void withdrawDefinition(AcDbObjectId dictionaryId, const std::wstring& name, AcDbObjectId definitionId,
                        AcDbObjectId displacedId) {
  OpenedObject<AcDbDictionary> dictionary;
  if (dictionary.open(dictionaryId, AcDb::kForWrite) != Acad::eOk) return;
  AcDbObjectId entryId;
  // Removes the entry only while it still points to this import's definition, so another object
  // under the name is left alone.
  if (dictionary->getAt(name.c_str(), entryId) == Acad::eOk && entryId == definitionId) {
    OpenedObject<AcDbRasterImageDef> definition;
    if (definition.open(entryId, AcDb::kForWrite) == Acad::eOk) definition->erase(true);
    dictionary->remove(name.c_str());
  }
  // A name still in use is not overwritten; without a displaced definition there is nothing to
  // restore.
  if (displacedId.isNull() || dictionary->has(name.c_str())) return;
  OpenedObject<AcDbRasterImageDef> displaced;
  // Opened by id, because its dictionary entry was removed when the new definition took the name.
  if (displaced.open(displacedId, AcDb::kForWrite) != Acad::eOk) return;
  AcDbObjectId restoredId;
  dictionary->setAt(name.c_str(), displaced.get(), restoredId);
}

// Ties the definition to the entity with a persistent definition reactor.
void attachDefinitionReactor(AcDbDatabase* database, AcDbObjectId definitionId, AcDbObjectId entityId) {
  std::unique_ptr<AcDbRasterImageDefReactor> created(new AcDbRasterImageDefReactor());
  // addAcDbObject assigns no owner, so the entity is named as owner here.
  created->setOwnerId(entityId);
  AcDbObjectId reactorId;
  if (database->addAcDbObject(reactorId, created.get()) != Acad::eOk) {
    acutPrintf(L"\nMrSID Import: WARNING - reactor addAcDbObject failed; palette may report Unreferenced.");
    return;  // the holder deletes the object that never joined the database
  }
  // From here the database owns the reactor: it must be closed, not deleted, hence the release
  // into a closing holder.
  OpenedObject<AcDbRasterImageDefReactor> reactor(created.release());
  {
    OpenedObject<AcDbRasterImageDef> definition;
    if (definition.open(definitionId, AcDb::kForWrite) == Acad::eOk) definition->addPersistentReactor(reactorId);
  }
  reactor.close();
  {
    OpenedObject<AcDbEntity> entity;
    if (entity.open(entityId, AcDb::kForWrite) == Acad::eOk)
      if (auto* image = AcDbRasterImage::cast(entity.get())) image->setReactorId(reactorId);
  }
  acutPrintf(L"\nMrSID Import: reactor id=%x (owner=entity %x) registered on def id=%x", idNumber(reactorId),
             idNumber(entityId), idNumber(definitionId));
}

// Leaves existing geo data alone. A failure to post costs a warning and does not undo the import.
void assignCoordinateSystem(AcDbDatabase* database, AcDbObjectId modelSpaceId, const std::string& wkt,
                            const AcGePoint3d& designPoint) {
  AcDbObjectId existing;
  if (acdbGetGeoDataObjId(database, existing) == Acad::eOk && !existing.isNull()) {
    acutPrintf(L"\nMrSID Import: Drawing already has a coordinate system assigned.");
    return;
  }
  std::unique_ptr<AcDbGeoData> geo(new AcDbGeoData());
  geo->setBlockTableRecordId(modelSpaceId);
  std::wstring wide;
  // Going through unsigned char avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (char c : wkt) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  geo->setCoordinateSystem(wide.c_str());
  geo->setCoordinateType(AcDbGeoData::kCoordTypGrid);
  // Design and reference point are the same, so drawing and grid coordinates coincide there.
  geo->setDesignPoint(designPoint);
  geo->setReferencePoint(designPoint);
  geo->setHorizontalUnits(AcDb::kUnitsMeters);
  AcDbObjectId geoId;
  const Acad::ErrorStatus status = geo->postToDb(geoId);
  if (status == Acad::eOk) {
    OpenedObject<AcDbGeoData> posted(geo.release());
    acutPrintf(L"\nMrSID Import: Drawing coordinate system set from raster CRS.");
  } else {
    acutPrintf(L"\nMrSID Import: WARNING - Could not set drawing coordinate system (err=%d).", static_cast<int>(status));
  }
}

int importSteps(const std::wstring& path, const AcGePoint3d& insertionPoint, double scaleX, double scaleY,
                double rotationDeg, bool useGeoreference) {
  // 1-5: the file's size and georeference; the decoder is not needed after.
  auto image = std::make_unique<MrSIDImage>();
  image->open(path);
  acutPrintf(L"\nMrSID Import: %d x %d, %d bands", image->m_width, image->m_height, image->m_numBands);
  reportCrs(*image);
  // Filled by position: yRot comes before xRot, as in the struct, and swapping them would shear
  // the image without any compile error.
  const SidGeoreference geo{image->m_georeferenced, image->m_originX, image->m_originY, image->m_xRes,
                            image->m_yRot,          image->m_xRot,    image->m_yRes};
  const std::int32_t width = image->m_width, height = image->m_height;
  // For 1000 x 800 pixels, origin (1000, 2000), steps 0.5 and -0.5, no shear, scales 1 and
  // rotation 0, the corner is (999.75, 1600.25), u is (500, 0) and v is (0, 400).
  const std::optional<ImportPlacement> placement =
      placeImport(geo, width, height, insertionPoint, scaleX, scaleY, rotationDeg, useGeoreference);
  if (!placement) {
    acutPrintf(L"\nMrSID Import: ERROR - The georeference of %ls gives the image no finite, non-empty place.",
               path.c_str());
    return kFailed;
  }
  const ImportPlacement& placed = *placement;
  // A copy, like the other values taken above, because the image is destroyed a few lines down.
  const std::string wkt = image->m_wkt;
  const AcGePoint3d designPoint = image->m_georeferenced ? AcGePoint3d(image->m_originX, image->m_originY, 0)
                                                         : AcGePoint3d::kOrigin;
  image.reset();

  AcDbDatabase* database = currentDatabase();
  if (database == nullptr) return kNoDatabase;

  // 7-11: the definition under its name in the image dictionary.
  AcDbObjectId dictionaryId = AcDbRasterImageDef::imageDictionary(database);
  // A drawing without an image dictionary gets one here, and its id is written to dictionaryId.
  if (dictionaryId.isNull()) {
    const Acad::ErrorStatus status = AcDbRasterImageDef::createImageDictionary(database, dictionaryId);
    if (status != Acad::eOk) return status;
  }
  OpenedObject<AcDbDictionary> dictionary;
  if (const Acad::ErrorStatus status = dictionary.open(dictionaryId, AcDb::kForWrite); status != Acad::eOk)
    return status;
  std::unique_ptr<AcDbRasterImageDef> created(new AcDbRasterImageDef());
  if (const Acad::ErrorStatus status = created->setSourceFileName(path.c_str()); status != Acad::eOk) return status;

  const std::wstring baseName = baseNameOf(path);
  // For a.sid the first candidate is MrSID_a_sid; if a different file holds it, MrSID_a_sid_2 is
  // tried next.
  const DefinitionNameChoice choice = chooseDefinitionName(*dictionary.get(), baseName, path);
  // Mode 0 tests existence only. Testing before the remove and setAt below means a missing file
  // displaces no earlier definition.
  if (_waccess(path.c_str(), 0) != 0) {
    acutPrintf(L"\nMrSID Import: ERROR - Source file not found: %ls", path.c_str());
    return kFailed;
  }
  // The same file imported again: its new definition takes the name, and
  // once it is loaded the earlier one's images move over to it.
  if (!choice.displacedId.isNull()) dictionary->remove(choice.name.c_str());
  AcDbObjectId definitionId;
  if (const Acad::ErrorStatus status = dictionary->setAt(choice.name.c_str(), created.get(), definitionId);
      status != Acad::eOk)
    return status;
  // After setAt succeeds the database owns the definition, which stays open for the load; on
  // failure the unique_ptr still deletes it.
  OpenedObject<AcDbRasterImageDef> definition(created.release());
  dictionary.close();

  // 12: load, once more with the path as the active file name.
  if (const int status = loadWithRetry(*definition.get(), path); status != Acad::eOk) {
    // Closed first, because withdrawDefinition opens this same definition for write in order to
    // erase it.
    definition.close();
    withdrawDefinition(dictionaryId, choice.name, definitionId, choice.displacedId);
    acutPrintf(L"\nMrSID Import: WARNING - Failed to load image definition for %ls (err=%d).", baseName.c_str(),
               status);
    return status;
  }

  moveImagesToDefinition(database, choice.displacedId, *definition.get());

  // 13: the host's pixel size, for the report only.
  AcGeVector2d codecSize = definition->size();
  definition.close();
  // A width below 1 is taken as no size known, and the file's own dimensions are printed instead.
  if (codecSize.x < 1) codecSize = AcGeVector2d(width, height);
  acutPrintf(L"\nMrSID Import: Full-res pixels: %d x %d, Codec pixels: %.0f x %.0f, Scale: %.6f x %.6f", width, height,
             codecSize.x, codecSize.y, placed.sx, placed.sy);

  // 14-15: the raster entity in model space.
  std::unique_ptr<AcDbRasterImage> newEntity(new AcDbRasterImage());
  newEntity->setDatabaseDefaults(database);
  newEntity->setImageDefId(definitionId);
  // u and v span the whole image, not one pixel.
  newEntity->setOrientation(placed.origin, placed.u, placed.v);
  newEntity->setDisplayOpt(AcDbRasterImage::kShow, true);
  // Keeps the image visible when it is not aligned with the screen, as a rotated placement is.
  newEntity->setDisplayOpt(AcDbRasterImage::kShowUnAligned, true);
  AcDbObjectId modelSpaceId, entityId;
  {
    // The scope closes the entity and model space before the later steps, since
    // attachDefinitionReactor has to open the entity for write.
    OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (const Acad::ErrorStatus status = openModelSpace(database, AcDb::kForWrite, modelSpace); status != Acad::eOk)
      return status;
    modelSpaceId = modelSpace->objectId();
    if (const Acad::ErrorStatus status = modelSpace->appendAcDbEntity(entityId, newEntity.get());
        status != Acad::eOk)
      return status;
    OpenedObject<AcDbRasterImage> entity(newEntity.release());
  }

  // 16-18: deep zoom, the definition reactor, the drawing's coordinate system.
  SessionRegistry::instance().registerSession(entityId, path, placed.origin, placed.u, placed.v);
  attachDefinitionReactor(database, definitionId, entityId);
  // An import placed by the caller's insertion point alone does not set the drawing's coordinate
  // system.
  if (useGeoreference && !wkt.empty()) assignCoordinateSystem(database, modelSpaceId, wkt, designPoint);

  acutPrintf(L"\nMrSID Import: SUCCESS - %s (%d x %d) at (%.2f, %.2f)", baseName.c_str(), width, height,
             placed.insertionX, placed.insertionY);
  // Also reached when the reactor or the coordinate system ended in a warning.
  return Acad::eOk;
}

}  // namespace

// Unwinding out of importSteps closes opened objects and deletes those not yet in the database
// before a handler here prints and returns kFailed.
int importSidFile(const std::wstring& path, const AcGePoint3d& insertionPoint, double scaleX, double scaleY,
                  double rotationDeg, bool useGeoreference) {
  try {
    return importSteps(path, insertionPoint, scaleX, scaleY, rotationDeg, useGeoreference);
  } catch (const StructuredFailure&) {
    throw;  // a fault or an unbindable decoder: the command's guard reports it
  } catch (const SidOpenFailure& failure) {
    // The general lines follow, as for every failed import.
    acutPrintf(L"\nMrSID Import: cannot open %ls: the file %ls (decoder status %u).", path.c_str(),
               describeOpenFailureOf(path, failure.status()).c_str(), static_cast<unsigned>(failure.status()));
    acutPrintf(L"\nMrSID Import: Error occurred.");
    return kFailed;
  } catch (...) {
    acutPrintf(L"\nMrSID Import: Error occurred.");
    return kFailed;
  }
}
