// An application for the drawable's screen tests: it holds one
// OrvelleTileDrawable with two pictures of one colour each and shows or
// erases it on command.
// - TILESHOW: a blue overview over drawing (0,0)-(40,20) and an opaque red
//   detail over (8,4)-(24,12), then show;
// - TILEFADE: the detail again with fade 50 (alpha 128), then show;
// - TILEERASE: erase.
#include "arx/arx.h"
#include "tile_fixtures.h"
#include "tiles/tile_drawable.h"

#include <memory>

namespace {

std::unique_ptr<OrvelleTileDrawable> g_drawable;  // made at load, gone at unload

void report(bool shown) {
  if (shown) acutPrintf(L"\n[tiles] shown in %d listed viewport(s)", g_drawable->viewportCount());
  else acutPrintf(L"\n[tiles] not shown");
}

void tileShow() {
  g_drawable->setOverviewTile(tilefix::tile(4, 2, {255, 0, 0, 255}, 0, {0, 0, 0}, 40, 20));
  g_drawable->setDetailTile(tilefix::tile(2, 2, {0, 0, 255, 255}, 0, {8, 4, 0}, 16, 8));
  report(g_drawable->show());
}

void tileFade() {
  g_drawable->setDetailTile(tilefix::tile(2, 2, {0, 0, 255, 128}, 50, {8, 4, 0}, 16, 8));
  report(g_drawable->show());
}

void tileErase() {
  g_drawable->erase();
  acutPrintf(L"\n[tiles] erased");
}

AcEdCommandStack* commands() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                  void* appId) {
  auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"));
  switch (message) {
    case AcRx::kInitAppMsg:
      linker->unlockApplication(appId);
      linker->registerAppMDIAware(appId);
      g_drawable = std::make_unique<OrvelleTileDrawable>();
      commands()->addCommand(L"VELTRANE_TILES", L"TILESHOW", L"TILESHOW", ACRX_CMD_MODAL, tileShow);
      commands()->addCommand(L"VELTRANE_TILES", L"TILEFADE", L"TILEFADE", ACRX_CMD_MODAL, tileFade);
      commands()->addCommand(L"VELTRANE_TILES", L"TILEERASE", L"TILEERASE", ACRX_CMD_MODAL, tileErase);
      break;
    case AcRx::kUnloadAppMsg:
      commands()->removeGroup(L"VELTRANE_TILES");
      g_drawable.reset();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

extern "C" __attribute__((visibility("default"))) Adesk::UInt32 acrxGetApiVersion() { return 26u << 16; }
