// The plug-in's load, one-time set-up and unload, and the process-wide
// objects it registers with the host.
//
// Thread safety: every function and global here belongs to the host's main thread.
#pragma once

#include <memory>

class MrSIDFormatCodec;
class MrSIDPlotReactor;
class MrSIDViewportReactor;

// The command group of the plug-in's commands.
inline constexpr const wchar_t* kCommandGroup = L"MrSIDCommands";

// deferredSetup has run since the last load; cleared at unload.
extern bool setupDone;
// The codec handed to the host's image services, or null.
extern std::unique_ptr<MrSIDFormatCodec> formatCodec;
// The document reactor is added to the document manager.
extern bool docReactorRegistered;
// The plot reactor that renders plot pages, or null.
extern std::unique_ptr<MrSIDPlotReactor> plotReactor;
// The editor reactor that feeds deep zoom's refresh, or null.
extern std::unique_ptr<MrSIDViewportReactor> viewportReactor;

// kInitAppMsg: registers the commands, and sets up at once when a drawing exists.
void loadApplication(void* appId);
// The set-up that waits for a drawing: the codec and the reactors. Runs once per load.
void deferredSetup();
// kUnloadAppMsg: removes everything the load and the set-up added.
void unloadApplication();
