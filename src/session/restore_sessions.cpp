/*
 * Brings a drawing's .sid images back in four passes: load the definitions the host has not
 * loaded, group the model-space images by definition, register a deep-zoom session for each
 * grouped image, then mend broken definition links. The passes hand each other ids rather than
 * open objects, so each opens what it needs and closes it again. One set of groups feeds both
 * registration and repair. A definition or image that cannot be opened is passed over and the rest
 * go on. repairedDefIds outlives the call and keeps finished definitions from being examined at
 * every activation.
 */
#include "session/restore_sessions.h"

#include "image/structured_guard.h"
#include "plugin/host_scope.h"
#include "session/model_space.h"
#include "session/session_registry.h"
#include "session/sid_path.h"

#include "acadstrc.h"
#include "AcApDocLockmode.h"
#include "acdb.h"
#include "acdocman.h"
#include "acutads.h"
#include "dbdict.h"
#include "dbmain.h"
#include "gevec3d.h"
#include "imgdef.h"
#include "imgent.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Definitions whose images the repair has examined, as full ids. Ids of a
// closed drawing are forgotten, since a later drawing may be given them.
std::vector<AcDbObjectId> repairedDefIds;

// One .sid definition and the model-space images that use it.
struct DefinitionGroup {
  AcDbObjectId definitionId;            // the image definition
  std::vector<AcDbObjectId> imageIds;   // its model-space raster images, at least one
};

// Keeps the low 32 bits of an id, enough for the %x in messages but not for comparing ids:
// 0x7FF612345678 prints as 12345678.
unsigned idNumber(AcDbObjectId id) { return static_cast<unsigned>(id.asOldId()); }

// The result can be null, which callers test. Those that need the path after the definition closes
// copy it into a string.
const wchar_t* pathOf(const AcDbRasterImageDef& definition) {
  return definitionPath(definition.activeFileName(), definition.sourceFileName());
}

// Mode 0 asks only whether the path exists, not whether it can be read.
bool fileExists(const wchar_t* path) { return path != nullptr && *path != L'\0' && _waccess(path, 0) == 0; }

// Ids of the dictionary's entries, in its order.
std::vector<AcDbObjectId> entriesOf(AcDbObjectId dictionaryId) {
  std::vector<AcDbObjectId> ids;
  OpenedObject<AcDbDictionary> dictionary;
  if (dictionary.open(dictionaryId, AcDb::kForRead) != Acad::eOk) return ids;
  // The caller owns the iterator. Declared after the dictionary's holder, it is deleted while the
  // dictionary is still open.
  std::unique_ptr<AcDbDictionaryIterator> entry(dictionary->newIterator());
  for (; entry && !entry->done(); entry->next()) ids.push_back(entry->objectId());
  return ids;
}

// Step 3: .sid definitions the host has not loaded.
std::vector<AcDbObjectId> definitionsToLoad(const std::vector<AcDbObjectId>& entries) {
  std::vector<AcDbObjectId> ids;
  for (AcDbObjectId id : entries) {
    // Closed at the end of each turn, because the host refuses to open an object for write, as
    // loadDefinitions does, while it is open for read.
    OpenedObject<AcDbRasterImageDef> definition;
    if (definition.open(id, AcDb::kForRead) != Acad::eOk) continue;
    const wchar_t* path = pathOf(*definition.get());
    if (!definition->isLoaded() && path != nullptr && *path != L'\0' && isSidPath(path)) ids.push_back(id);
  }
  return ids;
}

// Turns an ordinary exception from load() into a status, so one bad definition gives a message and
// the loop goes on. StructuredFailure must be caught first, or the catch-all would swallow it.
Acad::ErrorStatus loadOrThree(AcDbRasterImageDef& definition) {
  try {
    return definition.load();
  } catch (const StructuredFailure&) {
    throw;  // a fault: the reactor's guard reports it
  } catch (...) {
    return Acad::eInvalidInput;  // 3
  }
}

// Step 4.
void loadDefinitions(const std::vector<AcDbObjectId>& ids) {
  for (AcDbObjectId id : ids) {
    OpenedObject<AcDbRasterImageDef> definition;
    if (definition.open(id, AcDb::kForWrite) != Acad::eOk) continue;
    // A string cannot be built from null, so a null path becomes an empty one, which fileExists
    // refuses; isNull keeps the difference for the message.
    const std::wstring path = pathOf(*definition.get()) != nullptr ? pathOf(*definition.get()) : L"";
    const bool isNull = pathOf(*definition.get()) == nullptr;
    if (!fileExists(path.c_str())) {
      acutPrintf(L"\nVeltrane: SID file not found on disk: %ls", isNull ? L"<null>" : path.c_str());
      continue;
    }
    const Acad::ErrorStatus status = loadOrThree(*definition.get());
    if (status == Acad::eOk)
      acutPrintf(L"\nVeltrane: Loaded persisted SID def '%ls'", path.c_str());
    else
      acutPrintf(L"\nVeltrane: load() failed for '%ls' (err=%d)", path.c_str(), static_cast<int>(status));
  }
}

// Steps 5 and 6: each .sid definition with its model-space images.
std::vector<DefinitionGroup> groupImages(AcDbDatabase* database, AcDbObjectId dictionaryId) {
  std::vector<DefinitionGroup> groups;
  std::vector<ModelSpaceImage> images;
  {
    // Only ids leave this block, so model space is closed before the definitions are opened.
    OpenedObject<AcDbBlockTableRecord> space;
    if (openModelSpace(database, AcDb::kForRead, space) != Acad::eOk) return groups;
    images = rasterImagesOf(*space.get());
  }
  for (AcDbObjectId id : entriesOf(dictionaryId)) {
    {
      OpenedObject<AcDbRasterImageDef> definition;
      if (definition.open(id, AcDb::kForRead) != Acad::eOk) continue;
      const wchar_t* path = pathOf(*definition.get());
      if (path == nullptr || *path == L'\0' || !isSidPath(path)) continue;
    }
    // With images (i1, D1), (i2, D2) and (i3, D1), the group of D1 holds i1 and i3. A definition
    // no model-space image uses gets no group, hence neither session nor repair.
    DefinitionGroup group{id, {}};
    for (const ModelSpaceImage& image : images)
      if (image.definitionId == id) group.imageIds.push_back(image.imageId);
    if (!group.imageIds.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

// Step 7.
void registerSessions(const std::vector<DefinitionGroup>& groups) {
  for (const DefinitionGroup& group : groups) {
    // Copied out, since the path is used long after the definition closes.
    std::wstring path;
    {
      OpenedObject<AcDbRasterImageDef> definition;
      if (definition.open(group.definitionId, AcDb::kForRead) != Acad::eOk) continue;
      if (const wchar_t* p = pathOf(*definition.get())) path = p;
    }
    if (!fileExists(path.c_str())) {
      acutPrintf(L"\nVeltrane: deep-zoom skipped, SID not found: '%ls'", path.c_str());
      continue;
    }
    for (AcDbObjectId imageId : group.imageIds) {
      AcGePoint3d origin;
      AcGeVector3d u, v;
      {
        OpenedObject<AcDbRasterImage> image;
        if (image.open(imageId, AcDb::kForRead) != Acad::eOk) continue;
        image->getOrientation(origin, u, v);
      }
      // 1 is a new session, -1 a file that did not open, and 0 an existing session whose placement
      // was updated. 0 prints nothing, so activating the same drawing again stays quiet.
      const int result = SessionRegistry::instance().registerOrUpdate(imageId, path, origin, u, v);
      if (result > 0)
        acutPrintf(L"\nVeltrane: deep-zoom session registered entity=%x '%ls'", idNumber(imageId), path.c_str());
      else if (result < 0)
        acutPrintf(L"\nVeltrane: deep-zoom session FAILED (SID open) entity=%x '%ls'", idNumber(imageId),
                   path.c_str());
    }
  }
}

// The image's definition link is there and opens.
bool linkIntact(AcDbObjectId imageId, bool& opened) {
  AcDbObjectId reactorId;
  {
    OpenedObject<AcDbEntity> entity;
    // Tells the caller why the answer is false: an image that did not open is left alone, while
    // one that opened with a missing link is repaired.
    opened = entity.open(imageId, AcDb::kForRead) == Acad::eOk;
    if (!opened) return false;
    const auto* image = AcDbRasterImage::cast(entity.get());
    if (image == nullptr) return false;
    reactorId = image->reactorId();
  }
  if (reactorId.isNull()) return false;
  OpenedObject<AcDbObject> reactor;
  return reactor.open(reactorId, AcDb::kForRead) == Acad::eOk;
}

// Takes back a link that could not be completed: the definition's persistent
// reactor entry and the reactor object itself.
void withdrawLink(AcDbObjectId definitionId, AcDbObjectId reactorId, bool onDefinition) {
  // The definition's entry goes before the object, so the definition is not left naming an erased
  // reactor.
  if (onDefinition) {
    OpenedObject<AcDbRasterImageDef> definition;
    if (definition.open(definitionId, AcDb::kForWrite) == Acad::eOk) definition->removePersistentReactor(reactorId);
  }
  OpenedObject<AcDbObject> reactor;
  if (reactor.open(reactorId, AcDb::kForWrite) == Acad::eOk) reactor->erase(true);
}

// Step 8.2: a new definition link for one image; true when it was made whole.
bool repairLink(AcDbDatabase* database, AcDbObjectId definitionId, AcDbObjectId imageId) {
  // Owned here until the database accepts it; if adding fails, the unique_ptr deletes it. Adding
  // comes first because it yields the id that the definition and the image both store.
  std::unique_ptr<AcDbRasterImageDefReactor> created(new AcDbRasterImageDefReactor());
  created->setOwnerId(imageId);
  AcDbObjectId reactorId;
  if (database->addAcDbObject(reactorId, created.get()) != Acad::eOk) return false;
  OpenedObject<AcDbRasterImageDefReactor> reactor(created.release());
  bool onDefinition = false;
  {
    OpenedObject<AcDbRasterImageDef> definition;
    if (definition.open(definitionId, AcDb::kForWrite) == Acad::eOk)
      onDefinition = definition->addPersistentReactor(reactorId) == Acad::eOk;
  }
  // Still open from being added, so it can be erased directly.
  if (!onDefinition) reactor->erase(true);
  // Closed before the image is linked, because withdrawLink may have to open it again for write.
  reactor.close();
  if (!onDefinition) return false;
  bool onImage = false;
  {
    OpenedObject<AcDbEntity> entity;
    if (entity.open(imageId, AcDb::kForWrite) == Acad::eOk)
      if (auto* image = AcDbRasterImage::cast(entity.get())) {
        // Set last, so the image is never pointed at a reactor the definition does not list.
        image->setReactorId(reactorId);
        onImage = true;
      }
  }
  if (!onImage) {
    withdrawLink(definitionId, reactorId, true);
    return false;
  }
  acutPrintf(L"\nVeltrane: Repaired legacy SID reactor id=%x on def id=%x (entity id=%x)", idNumber(reactorId),
             idNumber(definitionId), idNumber(imageId));
  return true;
}

// Step 8. A definition whose repair could not be completed is examined again
// at the next activation.
void repairLinks(AcDbDatabase* database, const std::vector<DefinitionGroup>& groups) {
  for (const DefinitionGroup& group : groups) {
    if (std::find(repairedDefIds.begin(), repairedDefIds.end(), group.definitionId) != repairedDefIds.end()) continue;
    // Stays true when images are intact or could not be opened; only a failed repair clears it. If
    // one of two repairs fails, the definition is not remembered, and next time the mended image
    // passes linkIntact and only the other is tried again.
    bool complete = true;
    for (AcDbObjectId imageId : group.imageIds) {
      bool opened = false;
      // linkIntact has to run first, as it sets opened.
      if (linkIntact(imageId, opened) || !opened) continue;
      if (!repairLink(database, group.definitionId, imageId)) complete = false;
    }
    if (complete) repairedDefIds.push_back(group.definitionId);
  }
}

}  // namespace

AcApDocument* restoreTarget(AcApDocument* document) {
  if (document != nullptr) return document;
  AcApDocManager* documents = acDocManagerPtr();
  return documents != nullptr ? documents->mdiActiveDocument() : nullptr;
}

void restoreLockedDocument(AcApDocument* document) {
  if (document == nullptr) return;
  AcDbDatabase* database = document->database();
  if (database == nullptr) return;
  // A null id means the drawing has no image dictionary, so there is nothing to restore.
  const AcDbObjectId dictionaryId = AcDbRasterImageDef::imageDictionary(database);
  if (dictionaryId.isNull()) return;
  {
    // Only tests that the dictionary opens; it is closed again here, and entriesOf opens it for
    // itself.
    OpenedObject<AcDbDictionary> dictionary;
    if (dictionary.open(dictionaryId, AcDb::kForRead) != Acad::eOk) return;
  }
  loadDefinitions(definitionsToLoad(entriesOf(dictionaryId)));
  // Grouped once, so registration and repair work on the same images.
  const std::vector<DefinitionGroup> groups = groupImages(database, dictionaryId);
  registerSessions(groups);
  repairLinks(database, groups);
}

void restoreDocumentSessions(AcApDocument* document) {
  // Resolved before locking, so the document locked is the one restored even when the argument is
  // null.
  AcApDocument* target = restoreTarget(document);
  if (target == nullptr) return;
  DocumentLock lock(target, AcAp::kWrite);
  restoreLockedDocument(target);
}

void forgetRepairedDefinitions(const AcDbDatabase* database) {
  if (database == nullptr) return;
  // Matches ids by the database they belong to, so other open drawings keep their entries.
  std::erase_if(repairedDefIds, [database](AcDbObjectId id) { return id.database() == database; });
}

void clearRepairedDefinitions() { repairedDefIds.clear(); }
