// An application for the drawable's screen tests: it holds one
// OrvelleTileDrawable with two pictures of one colour each and shows or
// erases it on command.
// - TILESHOW: a blue overview over drawing (0,0)-(40,20) and an opaque red
//   detail over (8,4)-(24,12), then show;
// - TILEFADE: the detail again with fade 50 (alpha 128), then show;
// - TILEERASE: erase.
#include "arx/arx.h"
#include "tiles/tile_drawable.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

std::unique_ptr<OrvelleTileDrawable> g_drawable;  // made at load, gone at unload

std::shared_ptr<const OrvelleTileDescriptor> picture(std::int32_t width, std::int32_t height,
                                                     std::array<std::uint8_t, 4> bgra, std::int32_t fade,
                                                     AcGePoint3d position, double unitsWide, double unitsHigh) {
  auto made = std::make_shared<OrvelleTileDescriptor>();
  made->width = width;
  made->height = height;
  made->pixels.resize(static_cast<std::size_t>(std::max(0, width * height)) * 4);
  for (std::size_t i = 0; i < made->pixels.size(); ++i) made->pixels[i] = bgra[i % 4];
  made->position = position;
  made->u = AcGeVector3d(unitsWide, 0, 0);
  made->v = AcGeVector3d(0, unitsHigh, 0);
  made->fade = fade;
  return made;
}

void report(bool shown) {
  if (shown) acutPrintf(L"\n[tiles] shown in %d listed viewport(s)", g_drawable->viewportCount());
  else acutPrintf(L"\n[tiles] not shown");
}

void tileShow() {
  g_drawable->setOverviewTile(picture(4, 2, {255, 0, 0, 255}, 0, {0, 0, 0}, 40, 20));
  g_drawable->setDetailTile(picture(2, 2, {0, 0, 255, 255}, 0, {8, 4, 0}, 16, 8));
  report(g_drawable->show());
}

void tileFade() {
  g_drawable->setDetailTile(picture(2, 2, {0, 0, 255, 128}, 50, {8, 4, 0}, 16, 8));
  report(g_drawable->show());
}

void tileErase() {
  g_drawable->erase();
  acutPrintf(L"\n[tiles] erased");
}

AcEdCommandStack* commands() {
  return AcRxObject::cast<AcEdCommandStack>(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                  void* appId) {
  auto* linker = AcRxObject::cast<AcRxDynamicLinker>(acrxSysRegistry()->at(L"DynamicLinker"));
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
