#include "plot/plot_cleanup.h"

#include "arx/dictionary.h"
#include "arx/raster_image.h"
#include "arx/raster_image_def.h"
#include "arx/raster_variables.h"
#include "os/file_access.h"
#include "plot/plot_state.h"
#include "plugin/host_scope.h"

namespace {

// Turns the host's definition reactors off for the scope and on again on every path.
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

void deleteTemporaryPlotFiles() {
  auto& images = plotState().temporaryPlotImages;
  for (const TemporaryPlotImage& image : images)
    if (!image.bitmapPath.empty()) DeleteFileW(image.bitmapPath.c_str());
  images.clear();
}

void removeTemporaryPlotImages() {
  auto& images = plotState().temporaryPlotImages;
  DefinitionReactorsOff reactorsOff;
  {
    OpenedObject<AcDbDictionary> dictionary;
    if (!images.empty()) {
      AcDbDatabase* const database = images.front().definitionId.database();
      if (database != nullptr) dictionary.open(AcDbRasterImageDef::imageDictionary(database), AcDb::kForWrite);
    }
    for (const TemporaryPlotImage& image : images) {
      if (dictionary) dictionary->remove(image.definitionId);
      if (OpenedObject<AcDbRasterImageDef> definition(image.definitionId, AcDb::kForWrite); definition) {
        definition->unload(true);
        definition->erase(true);
      }
      if (OpenedObject<AcDbRasterImage> entity(image.entityId, AcDb::kForWrite); entity) entity->erase(true);
      if (!image.bitmapPath.empty()) DeleteFileW(image.bitmapPath.c_str());
    }
  }
  images.clear();
}

void restoreImageFrame(AcDbDatabase* database) {
  PlotState& state = plotState();
  if (database == nullptr || state.savedImageFrame == -1) return;
  if (AcDbRasterVariables* variables = AcDbRasterVariables::openRasterVariables(AcDb::kForWrite, database)) {
    variables->setImageFrame(state.savedImageFrame);
    variables->close();
  }
  state.savedImageFrame = -1;
}

void cleanupPlotImages() {
  PlotState& state = plotState();
  if (state.temporaryPlotImages.empty() && state.savedImageFrame == -1) return;
  AcDbDatabase* const database = temporaryPlotDatabase();
  AcApDocManager* const manager = acDocManagerPtr();
  AcApDocument* const document =
      manager == nullptr ? nullptr : database != nullptr ? manager->document(database) : manager->curDocument();
  if (document != nullptr) {
    DocumentLock lock(document, AcAp::kWrite);
    if (!lock.locked()) return;  // a later clean-up tries again
    removeTemporaryPlotImages();
    restoreImageFrame(document->database());
    return;
  }
  if (database == nullptr) return;
  deleteTemporaryPlotFiles();
}
