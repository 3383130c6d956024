#include "plugin/plugin_lifecycle.h"

#include "codec/format_codec.h"
#include "plot/plot_detection.h"
#include "plot/plot_reactor.h"
#include "plot/plot_state.h"
#include "plugin/commands.h"
#include "plugin/host_scope.h"
#include "plugin/module_folder.h"
#include "tiles/picture_memory.h"
#include "tiles/tile_drawable.h"
#include "session/document_reactor.h"
#include "session/refresh_timer.h"
#include "session/restore_sessions.h"
#include "session/session_registry.h"
#include "session/viewport_reactor.h"

#include "accmd.h"
#include "acdocman.h"
#include "aced.h"
#include "acplplotreactor.h"
#include "acplplotreactormgr.h"
#include "acutads.h"
#include "atil/image_services.h"
#include "rxclass.h"
#include "rxdict.h"
#include "rxdlinkr.h"
#include "rxresource.h"

#include <windows.h>


bool setupDone = false;
std::unique_ptr<MrSIDFormatCodec> formatCodec;
bool docReactorRegistered = false;
std::unique_ptr<MrSIDPlotReactor> plotReactor;
std::unique_ptr<MrSIDViewportReactor> viewportReactor;

namespace {

// The image services modules, newest first; the first that loads is used.
constexpr const wchar_t* kImageServicesModules[] = {L"AcISMobj27.dbx", L"AcIsmObj27.dbx", L"AcISMobj26.dbx"};

// A host registry entry, only when it is of the expected class.
template <class T>
T* registryEntry(const wchar_t* key) {
  AcRxDictionary* registry = acrxSysRegistry();
  return registry != nullptr ? T::cast(registry->at(key)) : nullptr;
}

void loadImageServicesModule() {
  auto* classes = registryEntry<AcRxDictionary>(L"ClassDictionary");
  if (classes != nullptr && classes->at(L"AcDbRasterImageDef") != nullptr) return;
  auto* linker = registryEntry<AcRxDynamicLinker>(L"DynamicLinker");
  if (linker == nullptr) return;
  for (const wchar_t* name : kImageServicesModules) {
    if (linker->loadModule(name, false, false)) {
      acutPrintf(L"\n[MrSID] Loaded image services module: %s", name);
      return;
    }
  }
}

void registerFormatCodec() {
  AdHostImageAppServices* services = getAdHostImageAppServices();
  if (services == nullptr || formatCodec) return;
  formatCodec = std::make_unique<MrSIDFormatCodec>();
  if (services->registerFormatCodec(*formatCodec)) {
    services->enableRegisteredCodecs(true);
    acutPrintf(L"\nMrSID Format Codec registered - .sid files supported natively.");
  } else {
    acutPrintf(L"\nMrSID Format Codec registration failed.");
    formatCodec.reset();
  }
}

// The document reactor lives as long as the library; it is only added and removed.
MrSIDDocReactor docReactor;

void registerDocReactor() {
  AcApDocManager* documents = acDocManagerPtr();
  if (documents == nullptr || docReactorRegistered) return;
  documents->addReactor(&docReactor);
  docReactorRegistered = true;
  // The drawing that is current already became so before the reactor was
  // there (the set-up waits for the drawing's load message): restore it now.
  if (AcApDocument* current = documents->mdiActiveDocument()) docReactor.documentBecameCurrent(current);
}

void unregisterDocReactor() {
  AcApDocManager* documents = acDocManagerPtr();
  if (documents == nullptr || !docReactorRegistered) return;
  documents->removeReactor(&docReactor);
  docReactorRegistered = false;
  clearRepairedDefinitions();
}

void unregisterFormatCodec() {
  if (!formatCodec) return;
  if (AdHostImageAppServices* services = getAdHostImageAppServices()) services->unregisterFormatCodec(*formatCodec);
  formatCodec.reset();
}

void registerPlotReactor() {
  AcPlPlotReactorMgr* plots = acplPlotReactorMgrPtr();
  if (plots == nullptr || plotReactor) return;
  plotReactor = std::make_unique<MrSIDPlotReactor>();
  plots->addReactor(plotReactor.get());
}

void unregisterPlotReactor() {
  if (!plotReactor) return;
  if (AcPlPlotReactorMgr* plots = acplPlotReactorMgrPtr()) plots->removeReactor(plotReactor.get());
  plotReactor.reset();
}

void registerViewportReactor() {
  auto* editor = registryEntry<AcEditor>(L"AcEditor");
  if (editor == nullptr || viewportReactor) return;
  viewportReactor = std::make_unique<MrSIDViewportReactor>();
  editor->addReactor(viewportReactor.get());
  acutPrintf(L"\nVeltrane: viewport reactor armed for deep-zoom tile detection.");
}

void unregisterViewportReactor() {
  auto* editor = registryEntry<AcEditor>(L"AcEditor");
  if (editor == nullptr || !viewportReactor) return;
  editor->removeReactor(viewportReactor.get());
  viewportReactor.reset();
  acutPrintf(L"\nVeltrane: viewport reactor unregistered.");
}

// Temporary plot images and deep-zoom sessions go, and the plot state starts afresh.
void dropPlotImagesAndSessions() {
  // A plot command still running never hears its end: the user's setting
  // goes back now.
  restoreBackgroundPlot();
  cleanupPlotImagesAtUnload();
  SessionRegistry::instance().clearAll();
  deleteTemporaryPlotFiles();
  PlotState& plot = plotState();
  plot.savedImageFrame = -1;
  plot.backgroundPublishPending = false;
  plot.plotCommandActive = false;
  plot.plotInProgress = false;
  plot.plotRenderArmed = false;
}

}  // namespace

void loadApplication(void* appId) {
  // The plug-in's own runtime classes (the tile drawable) join the host's tree.
  OrvelleTileDrawable::rxInit();
  acrxBuildClassHierarchy();
  resetRefreshTimer();  // an unload stopped it for good; this load may arm it again
  PictureMemory::shared().setKeeping(true);
  if (moduleFolder[0] != L'\0') AddDllDirectory(moduleFolder);
  if (auto* linker = registryEntry<AcRxDynamicLinker>(L"DynamicLinker")) {
    linker->unlockApplication(appId);
    linker->registerAppMDIAware(appId);
  }
  if (auto* commands = registryEntry<AcEdCommandStack>(L"ACAD_REGISTERED_COMMANDS")) {
    commands->addCommand(kCommandGroup, L"MRSIDIMPORT", L"MRSIDIMPORT", ACRX_CMD_MODAL, mrsidImportCommand, nullptr,
                         -1, AcRxResourceInstance::empty(), nullptr);
    commands->addCommand(kCommandGroup, L"SIDDEBUG", L"SIDDEBUG", ACRX_CMD_MODAL, sidDebugCommand, nullptr, -1,
                         AcRxResourceInstance::empty(), nullptr);
    commands->addCommand(kCommandGroup, L"MRSIDINFO", L"MRSIDINFO", ACRX_CMD_MODAL, mrsidInfoCommand, nullptr, -1,
                         AcRxResourceInstance::empty(), nullptr);
  }
  AcApDocManager* documents = acDocManagerPtr();
  if (documents != nullptr && documents->documentCount() > 0) deferredSetup();
}

void deferredSetup() {
  if (setupDone) return;
  setupDone = true;
  loadImageServicesModule();
  registerFormatCodec();
  registerDocReactor();
  registerPlotReactor();
  registerViewportReactor();
  acutPrintf(L"\nVeltrane loaded. Use MRSIDIMPORT or -IMAGEATTACH for .sid files.");
}

void unloadApplication() {
  disarmRefreshTimer();
  if (auto* commands = registryEntry<AcEdCommandStack>(L"ACAD_REGISTERED_COMMANDS")) commands->removeGroup(kCommandGroup);
  unregisterFormatCodec();
  unregisterDocReactor();
  setupDone = false;
  unregisterPlotReactor();
  dropPlotImagesAndSessions();
  unregisterViewportReactor();
  // The pictures' buffers go back to the heap, and those of pictures the host
  // still holds will as they go.
  PictureMemory::shared().setKeeping(false);
  // Last: no drawable of the plug-in is left to name its class.
  deleteAcRxClass<OrvelleTileDrawable>();
}
