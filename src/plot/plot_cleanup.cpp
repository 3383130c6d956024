#include "plot/plot_detection.h"
#include "plot/plot_state.h"
#include "plugin/host_scope.h"

#include "acadstrc.h"
#include "AcApDocLockmode.h"
#include "acdb.h"
#include "acdocman.h"
#include "dbdict.h"
#include "imgdef.h"
#include "imgent.h"
#include "imgvars.h"

#include <io.h>
#include <windows.h>

namespace {

// Switches the definition reactors off for a scope: erasing a temporary
// definition must not mark the images of the drawing for redraw.
class DefinitionReactorsOff {
 public:
  DefinitionReactorsOff() { AcDbRasterImageDefReactor::setEnable(false); }
  ~DefinitionReactorsOff() { AcDbRasterImageDefReactor::setEnable(true); }
  DefinitionReactorsOff(const DefinitionReactorsOff&) = delete;
  DefinitionReactorsOff& operator=(const DefinitionReactorsOff&) = delete;
};

}  // namespace

bool hasTemporaryPlotImages() { return !plotState().temporaryPlotImages.empty(); }

AcDbDatabase* temporaryPlotDatabase() {
  const auto& images = plotState().temporaryPlotImages;
  return images.empty() ? nullptr : images.front().definitionId.database();
}

void removeTemporaryPlotImages() {
  DefinitionReactorsOff reactorsOff;
  std::vector<TemporaryPlotImage>& images = plotState().temporaryPlotImages;
  OpenedObject<AcDbDictionary> dictionary;
  if (!images.empty()) {
    AcDbDatabase* database = images.front().definitionId.database();
    if (database != nullptr) dictionary.open(AcDbRasterImageDef::imageDictionary(database), AcDb::kForWrite);
  }
  for (const TemporaryPlotImage& image : images) {
    if (dictionary) dictionary->remove(image.definitionId);
    OpenedObject<AcDbRasterImageDef> definition;
    if (definition.open(image.definitionId, AcDb::kForWrite) == Acad::eOk) {
      definition->unload(true);
      definition->erase(true);
    }
    definition.close();
    OpenedObject<AcDbEntity> entity;
    if (entity.open(image.entityId, AcDb::kForWrite) == Acad::eOk) entity->erase(true);
    entity.close();
    if (!image.bitmapPath.empty()) DeleteFileW(image.bitmapPath.c_str());
  }
  dictionary.close();
  images.clear();
  // The faded source images the tiles stood in for are the drawing's own again.
  for (const AcDbObjectId& id : plotState().hiddenSourceImages) {
    OpenedObject<AcDbRasterImage> source;
    if (source.open(id, AcDb::kForWrite) == Acad::eOk) source->setShowImage(true);
  }
  plotState().hiddenSourceImages.clear();
}

void restoreImageFrame(AcDbDatabase* database) {
  PlotState& state = plotState();
  if (database == nullptr || state.savedImageFrame == -1) return;
  AcDbRasterVariables* variables = AcDbRasterVariables::openRasterVariables(AcDb::kForWrite, database);
  if (variables != nullptr) {
    variables->setImageFrame(static_cast<AcDbRasterVariables::FrameSettings>(state.savedImageFrame));
    variables->close();
  }
  state.savedImageFrame = -1;
}

void deleteTemporaryPlotFiles() {
  std::vector<TemporaryPlotImage>& images = plotState().temporaryPlotImages;
  for (const TemporaryPlotImage& image : images)
    if (!image.bitmapPath.empty()) DeleteFileW(image.bitmapPath.c_str());
  images.clear();
  plotState().hiddenSourceImages.clear();  // their database is not to be touched, or is going
}

void cleanupPlotImages() {
  PlotState& state = plotState();
  if (state.temporaryPlotImages.empty() && state.savedImageFrame == -1) return;
  AcDbDatabase* database = temporaryPlotDatabase();
  if (AcApDocManager* manager = acDocManagerPtr(); manager != nullptr) {
    AcApDocument* document = database != nullptr ? manager->document(database) : manager->curDocument();
    if (document != nullptr) {
      DocumentLock lock(document, AcAp::kWrite);
      if (!lock.locked()) return;
      removeTemporaryPlotImages();
      restoreImageFrame(document->database());
      return;
    }
  }
  if (database == nullptr) return;
  deleteTemporaryPlotFiles();  // the definitions and entities stay in their database
}

namespace {

// What a refused lock left, removed under a write lock that the host
// already holds on the document of `database` (null: the current document);
// false when no such lock is held.
bool removeLeftoversUnderHeldLock(AcDbDatabase* database) {
  AcApDocManager* manager = acDocManagerPtr();
  if (manager == nullptr) return false;
  AcApDocument* document = database != nullptr ? manager->document(database) : manager->curDocument();
  if (document == nullptr) return false;
  constexpr int kWriting = AcAp::kWrite | AcAp::kXWrite | AcAp::kAutoWrite | AcAp::kProtectedAutoWrite;
  if ((document->lockMode(true) & kWriting) == 0) return false;
  removeTemporaryPlotImages();
  restoreImageFrame(document->database());
  return true;
}

bool plotLeftovers() {
  const PlotState& state = plotState();
  return !state.temporaryPlotImages.empty() || state.savedImageFrame != -1;
}

}  // namespace

void retryPlotCleanup() {
  const PlotState& state = plotState();
  if (state.plotInProgress || state.plotCommandActive || !plotLeftovers()) return;
  cleanupPlotImages();
}

void cleanupPlotImagesBeforeSave(AcDbDatabase* database) {
  if (!plotLeftovers()) return;
  AcDbDatabase* leftIn = temporaryPlotDatabase();
  if (leftIn != nullptr && leftIn != database) return;  // another drawing's: its own save or command end
  cleanupPlotImages();
  // Refused again: the save runs inside the command that locked the drawing.
  if (plotLeftovers()) removeLeftoversUnderHeldLock(database);
}

void cleanupPlotImagesAtUnload() {
  cleanupPlotImages();
  if (!plotLeftovers()) return;
  // The lock was refused. The plug-in will not come back for what is left,
  // and a later save would store definitions of deleted bitmaps: when the
  // drawing is writable under a lock already held (the unload runs inside a
  // command that locked it), everything is removed under that lock.
  removeLeftoversUnderHeldLock(temporaryPlotDatabase());
}
