// SIDDEBUG: what the working drawing holds in raster images, for support.
// Reads only; it changes nothing and leaves deep-zoom sessions alone.
#include "plugin/commands.h"
#include "plugin/host_scope.h"
#include "session/model_space.h"

#include "acadstrc.h"
#include "acdb.h"
#include "acutads.h"
#include "dbapserv.h"
#include "dbdict.h"
#include "dbmain.h"
#include "gevec2d.h"
#include "imgdef.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns each byte into one wide character, which is right for the ASCII stamps used here. The step
// through unsigned char prevents sign extension: 0xE9 becomes 0x00E9, not 0xFFE9. The text must
// not be null.
std::wstring widen(const char* text) {
  std::wstring wide;
  for (const char* c = text; *c != '\0'; ++c) wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  return wide;
}

void printBuildStamp() {
  // "Mmm dd yyyy" and "hh:mm:ss", as the compiler stamps this file.
  const std::wstring date = widen(__DATE__);
  const std::wstring time = widen(__TIME__);
  wchar_t line[128] = {};
  // The bound is counted in characters, not bytes. The finished line takes 46 of the 128: 26 of
  // fixed text, 11 of date, a space and 8 of time.
  std::swprintf(line, sizeof line / sizeof line[0], L"\n[SIDDEBUG] Plugin build: %ls %ls", date.c_str(), time.c_str());
  acutPrintf(L"%s", line);
}

// Keeps a null pointer away from %s and makes a missing name visible in the output.
const wchar_t* orNull(const wchar_t* text) { return text != nullptr ? text : L"<null>"; }

// Model space's raster images; none when model space cannot be opened.
std::vector<ModelSpaceImage> modelSpaceImages(AcDbDatabase* database) {
  // The holder closes the block on return; the caller keeps only the list of ids.
  OpenedObject<AcDbBlockTableRecord> space;
  if (openModelSpace(database, AcDb::kForRead, space) != Acad::eOk) return {};
  return rasterImagesOf(*space.get());
}

void listDefinitions(AcDbDatabase* database) {
  const AcDbObjectId dictionaryId = AcDbRasterImageDef::imageDictionary(database);
  if (dictionaryId.isNull()) {
    acutPrintf(L"\nNo image dictionary in this drawing.");
    return;
  }
  OpenedObject<AcDbDictionary> dictionary;
  if (dictionary.open(dictionaryId, AcDb::kForRead) != Acad::eOk) return;
  // The caller owns the iterator the dictionary makes, so it is held here; the loop condition also
  // covers a null one.
  std::unique_ptr<AcDbDictionaryIterator> entry(dictionary->newIterator());
  for (; entry && !entry->done(); entry->next()) {
    OpenedObject<AcDbRasterImageDef> definition;
    // An entry that cannot be opened as an image definition is left out, and the listing goes on
    // with the next.
    if (definition.open(entry->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    const AcDbObjectId definitionId = entry->objectId();
    // The number is the object id cut to 32 bits. The image list prints its defId in the same
    // form, so the two listings can be matched by eye.
    acutPrintf(L"\n--- ImageDef '%s' handle=%x", entry->name(), static_cast<unsigned>(definitionId.asOldId()));
    acutPrintf(L"\n    sourceFileName : %s", orNull(definition->sourceFileName()));
    acutPrintf(L"\n    activeFileName : %s", orNull(definition->activeFileName()));
    acutPrintf(L"\n    isLoaded       : %d", definition->isLoaded() ? 1 : 0);
    const AcGeVector2d size = definition->size();
    acutPrintf(L"\n    size (px)      : %.0f x %.0f", size.x, size.y);
    int references = 0;
    // Model space is read again for each definition. Images in other blocks are not counted, so a
    // definition used only on a paper space layout shows 0.
    for (const ModelSpaceImage& image : modelSpaceImages(database))
      if (image.definitionId == definitionId) ++references;
    acutPrintf(L"\n    referencing AcDbRasterImage entities: %d", references);
  }
}

void listModelSpaceImages(AcDbDatabase* database) {
  for (const ModelSpaceImage& image : modelSpaceImages(database))
    acutPrintf(L"\nAcDbRasterImage handle=%x  defId=%x", static_cast<unsigned>(image.imageId.asOldId()),
               static_cast<unsigned>(image.definitionId.asOldId()));
}

void listDrawing() {
  acutPrintf(L"\n[SIDDEBUG] ================ BEGIN ================");
  printBuildStamp();
  AcDbHostApplicationServices* services = acdbHostApplicationServices();
  AcDbDatabase* database = services != nullptr ? services->workingDatabase() : nullptr;
  // Without a database there is nothing to list; the closing line is still printed, so the report
  // has a visible end.
  if (database == nullptr) {
    acutPrintf(L"\n[SIDDEBUG] ERROR: no working database.");
    acutPrintf(L"\n[SIDDEBUG] ================= END =================");
    return;
  }
  listDefinitions(database);
  listModelSpaceImages(database);
  acutPrintf(L"\n===== end SIDDEBUG =====");
}

}  // namespace

void sidDebugCommand() {
  // Nothing escapes into the host; holders have closed what was open.
  try {
    listDrawing();
  } catch (...) {
  }
}
