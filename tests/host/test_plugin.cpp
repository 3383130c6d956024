// A tiny application for the end-to-end test of veltrane-host: it registers
// the command HELLO, reports the notifications it hears, and debounces view
// changes with a 150 ms one-shot timer, the way a real plug-in does.
#include "arx/arx.h"
#include "os/timers.h"

#ifndef TEST_PLUGIN_RELEASE
#define TEST_PLUGIN_RELEASE 26
#endif

namespace {

UINT_PTR g_timer = 0;     // the armed refresh timer, or 0
int g_viewChanges = 0;    // view changes since the last refresh

void onTimer(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, g_timer);
  g_timer = 0;
  resbuf names{};
  acedGetVar(L"CMDNAMES", &names);
  acutPrintf(L"\n[plugin] refresh after %d view change(s), CMDNAMES \"%s\"", g_viewChanges, names.resval.rstring);
  acutDelBuffer(names.resval.rstring);
  g_viewChanges = 0;
}

class EditorEcho : public AcEditorReactor {
 public:
  void commandWillStart(const ACHAR* name) override { acutPrintf(L"\n[plugin] will start %s", name); }
  void commandEnded(const ACHAR* name) override { acutPrintf(L"\n[plugin] ended %s", name); }
  void commandCancelled(const ACHAR* name) override { acutPrintf(L"\n[plugin] cancelled %s", name); }
  void commandFailed(const ACHAR* name) override { acutPrintf(L"\n[plugin] failed %s", name); }
  void viewChanged() override {
    ++g_viewChanges;
    if (g_timer != 0) KillTimer(nullptr, g_timer);
    g_timer = SetTimer(nullptr, 0, 150, onTimer);
  }
} g_echo;

AcEditor* editor() { return AcRxObject::cast<AcEditor>(acrxSysRegistry()->at(L"AcEditor")); }
AcEdCommandStack* commands() {
  return AcRxObject::cast<AcEdCommandStack>(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

void hello() {
  AcApDocument* document = acDocManagerPtr()->curDocument();
  resbuf size{};
  acedGetVar(L"VIEWSIZE", &size);
  acutPrintf(L"\n[plugin] HELLO in %s, lock mode %d, VIEWSIZE %.3f", document->docTitle(),
             static_cast<int>(document->myLockMode()), size.resval.rreal);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                  void* appId) {
  auto* linker = AcRxObject::cast<AcRxDynamicLinker>(acrxSysRegistry()->at(L"DynamicLinker"));
  switch (message) {
    case AcRx::kInitAppMsg:
      linker->unlockApplication(appId);
      linker->registerAppMDIAware(appId);
      commands()->addCommand(L"VELTRANE_TEST", L"HELLO", L"HELLO", ACRX_CMD_MODAL, hello);
      editor()->addReactor(&g_echo);
      acutPrintf(L"\n[plugin] init, %d drawing(s) open", acDocManagerPtr()->documentCount());
      break;
    case AcRx::kLoadDwgMsg:
      acutPrintf(L"\n[plugin] drawing %s", acDocManagerPtr()->curDocument()->docTitle());
      break;
    case AcRx::kUnloadAppMsg:
      if (g_timer != 0) KillTimer(nullptr, g_timer);
      g_timer = 0;
      commands()->removeGroup(L"VELTRANE_TEST");
      editor()->removeReactor(&g_echo);
      acutPrintf(L"\n[plugin] unload");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

extern "C" __attribute__((visibility("default"))) Adesk::UInt32 acrxGetApiVersion() {
  return static_cast<Adesk::UInt32>(TEST_PLUGIN_RELEASE) << 16;
}
