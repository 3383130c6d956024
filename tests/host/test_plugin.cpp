// A tiny application for the end-to-end tests of veltrane-host: it registers
// the command HELLO, reports the notifications it hears, and debounces view
// changes with a 150 ms one-shot timer, the way a real plug-in does. For the
// screen and plot tests it also shows a transient picture (TRANSIENTON,
// TRANSIENTOFF) and, once PLOTSTAMP was run, attaches a temporary copy of
// the drawing's first image (a quarter of a unit a pixel, at (0, 30)) for
// each plotted page and removes it again. It registers the test image codec
// (".tst" files) with the host's imaging library, as a plug-in registers its own.
// WATCH makes it report from then on the editor's save notifications, the
// document manager's activation notifications, and the changes of the
// current space's last raster image.
#include "acutmem.h"
#include "arx/arx.h"
#include "atil/atil.h"
#ifdef _WIN32
#include <windows.h>

#include <commdlg.h>
#else
#include "os/open_file_dialog.h"
#include "os/timers.h"
#endif
#include "test_codec.h"

#include <string>

// The entry points are the module's only exports.
#ifdef _WIN32
#define TEST_PLUGIN_EXPORT __declspec(dllexport)
#else
// Default visibility keeps the entry points visible to a symbol lookup even when the module is
// built with hidden visibility.
#define TEST_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifndef TEST_PLUGIN_RELEASE
// Reported to the host by acrxGetApiVersion; a build can define another number on the command
// line.
#define TEST_PLUGIN_RELEASE 26
#endif

namespace {

UINT_PTR g_timer = 0;     // the armed refresh timer, or 0
int g_viewChanges = 0;    // view changes since the last refresh

// SetTimer timers repeat, so the timer is killed on its first tick to make it one-shot. Clearing
// g_timer tells viewChanged and the unload branch that nothing is armed.
void onTimer(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, g_timer);
  g_timer = 0;
  resbuf names{};
  acedGetVar(L"CMDNAMES", &names);
  acutPrintf(L"\n[plugin] refresh after %d view change(s), CMDNAMES \"%s\"", g_viewChanges, names.resval.rstring);
  // acedGetVar allocates the string for a text variable and the caller must free it, so this comes
  // after the last use of names.
  acutDelString(names.resval.rstring);
  g_viewChanges = 0;
}

class EditorEcho : public AcEditorReactor {
 public:
  void commandWillStart(const ACHAR* name) override { acutPrintf(L"\n[plugin] will start %s", name); }
  void commandEnded(const ACHAR* name) override { acutPrintf(L"\n[plugin] ended %s", name); }
  void commandCancelled(const ACHAR* name) override { acutPrintf(L"\n[plugin] cancelled %s", name); }
  void commandFailed(const ACHAR* name) override { acutPrintf(L"\n[plugin] failed %s", name); }
  void beginSave(AcDbDatabase* database, const ACHAR* name) override {
    if (watching) acutPrintf(L"\n[plugin] beginSave %s to %s", titleOf(database), name);
  }
  void saveComplete(AcDbDatabase* database, const ACHAR* name) override {
    if (watching) acutPrintf(L"\n[plugin] saveComplete %s as %s", titleOf(database), name);
  }
  void abortSave(AcDbDatabase* database) override {
    if (watching) acutPrintf(L"\n[plugin] abortSave %s", titleOf(database));
  }
  // Each change restarts the 150 ms wait, so a burst ends in a single report. Changes at 0, 100
  // and 200 ms give one refresh at about 350 ms that counts 3.
  void viewChanged() override {
    ++g_viewChanges;
    // With a null window, SetTimer ignores the id passed in and creates a new timer under a new
    // id. Without this kill the earlier timer would keep running and its id would be lost.
    if (g_timer != 0) KillTimer(nullptr, g_timer);
    g_timer = SetTimer(nullptr, 0, 150, onTimer);
  }
  // Gates the save reports only. The reactor itself is attached at init, so commands and view
  // changes are reported whether or not this is set.
  bool watching = false;  // WATCH was run

 private:
  // A database need not belong to an open document, as when it was read in the background; such a
  // one is shown as "?".
  static const ACHAR* titleOf(AcDbDatabase* database) {
    AcApDocument* document = acDocManagerPtr()->document(database);
    return document != nullptr ? document->docTitle() : L"?";
  }
} g_echo;

// Reports document activation while watching. Thread-safety: main thread only.
class DocumentEcho : public AcApDocManagerReactor {
 public:
  void documentToBeDeactivated(AcApDocument* d) override { say(L"documentToBeDeactivated", d); }
  void documentToBeActivated(AcApDocument* d) override { say(L"documentToBeActivated", d); }
  void documentBecameCurrent(AcApDocument* d) override { say(L"documentBecameCurrent", d); }
  void documentActivated(AcApDocument* d) override { say(L"documentActivated", d); }

 private:
  static void say(const wchar_t* what, AcApDocument* d) { acutPrintf(L"\n[plugin] %s %s", what, d->docTitle()); }
} g_documentEcho;

// Reports changes of the watched image with its new placement. Thread-safety: main thread only.
class ImageEcho : public AcDbObjectReactor {
 public:
  void modified(const AcDbObject* object) override {
    // The cast gives null for an object of another class, which is then passed over silently.
    const auto* image = AcDbRasterImage::cast(object);
    if (image == nullptr) return;
    AcGePoint3d o;
    AcGeVector3d u, v;
    // The vectors span the whole picture, not one pixel: u is its full width edge and v its full
    // height edge.
    image->getOrientation(o, u, v);
    acutPrintf(L"\n[plugin] modified image: origin %.3f,%.3f u %.3f,%.3f v %.3f,%.3f", o.x, o.y, u.x, u.y, v.x, v.y);
  }
  // Kept as an id rather than a pointer, because the image is closed after WATCH and has to be
  // reopened at unload to detach the reactor.
  AcDbObjectId watched;  // the image reported on, or null
} g_imageEcho;

// Starts the reports; watches the current space's last raster image.
void watch() {
  // The save and activation reports are switched on first, so they stay on even if the space can't
  // be opened below and the function returns without printing "watching".
  g_echo.watching = true;
  acDocManagerPtr()->addReactor(&g_documentEcho);
  AcDbDatabase* database = acDocManagerPtr()->curDocument()->database();
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, database->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return;
  AcDbBlockTableRecordIterator* entities = nullptr;
  // The first false starts the iterator at the end and the true skips erased entities. Stepping
  // backwards from there makes the first image found the last one in the space.
  space->newIterator(entities, false, true);
  for (; entities != nullptr && !entities->done(); entities->step(false, true)) {
    AcDbEntity* entity = nullptr;
    // An entity that can't be opened is passed over, and the search goes on with the one before
    // it.
    if (entities->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
    // The answer is kept in a local because the entity must not be touched once it is closed, and
    // the loop test comes after the close.
    bool isImage = entity->isKindOf(AcDbRasterImage::desc());
    if (isImage) {
      entity->addReactor(&g_imageEcho);
      g_imageEcho.watched = entity->objectId();
    }
    entity->close();
    if (isImage) break;
  }
  delete entities;
  space->close();
  acutPrintf(L"\n[plugin] watching");
}

// Looks the editor up in the system registry by its service name; commands() below finds the
// command stack the same way.
AcEditor* editor() { return AcEditor::cast(acrxSysRegistry()->at(L"AcEditor")); }
AcEdCommandStack* commands() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

void hello() {
  AcApDocument* document = acDocManagerPtr()->curDocument();
  // VIEWSIZE is a real number, so it is read from rreal and, unlike the CMDNAMES string in
  // onTimer, leaves nothing to free.
  resbuf size{};
  acedGetVar(L"VIEWSIZE", &size);
  acutPrintf(L"\n[plugin] HELLO in %s, lock mode %d, VIEWSIZE %.3f", document->docTitle(),
             static_cast<int>(document->myLockMode()), size.resval.rreal);
}

// Asks for an image file with the open-file dialog and reports the file
// chosen (its name, without the folder) or the cancel.
void pickFile() {
  wchar_t path[1024] = L"";
  wchar_t name[256] = L"";
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  // The filter is a list of label and pattern pairs, each string ended by a null, with one more
  // null to end the list. The literal's own terminator supplies that last one.
  request.lpstrFilter = L"PNG images (*.png)\0*.png\0All files (*.*)\0*.*\0";
  // Counted from 1, so this preselects the PNG pair.
  request.nFilterIndex = 1;
  request.lpstrFile = path;
  // Both buffer sizes are in characters, not bytes, and match the arrays above.
  request.nMaxFile = 1024;
  request.lpstrFileTitle = name;
  request.nMaxFileTitle = 256;
  request.lpstrTitle = L"Pick an image";
  request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // The call returns false for a cancel as well as for a failure. CommDlgExtendedError tells them
  // apart: it gives 0 after a cancel and a nonzero code after an error.
  if (GetOpenFileNameW(&request))
    acutPrintf(L"\n[plugin] picked %s", name);
  else
    acutPrintf(L"\n[plugin] no file picked (error %lu)", static_cast<unsigned long>(CommDlgExtendedError()));
}

// A 1 x 2 picture: an opaque yellow lower pixel under a half-transparent
// magenta upper one, drawn over drawing (4, 4)-(12, 8). Thread-safety: main thread only.
class TestTransient : public AcGiDrawable {
 public:
  ACRX_DECLARE_MEMBERS(TestTransient);
  Adesk::Boolean isPersistent() const override { return false; }
  AcDbObjectId id() const override { return AcDbObjectId::kNull; }
  // Keeps the picture on the screen only, out of plots.
  Adesk::UInt32 subSetAttributes(AcGiDrawableTraits*) override { return kDrawableNotPlottable; }
  // Returning true says the drawing is complete for every viewport, so subViewportDraw has nothing
  // to add.
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* worldDraw) override {
    AcGiImageBGRA32 picture(1, 2, m_pixels);
    // The picture is placed by its lower left corner and its two edges: (4, 4) plus (8, 0) plus
    // (0, 4) reaches (12, 8). Each of the two pixels therefore covers 8 by 2 units. The 8-bit
    // transparency mode makes the alpha values count.
    worldDraw->geometry().image(picture, AcGePoint3d(4, 4, 0), AcGeVector3d(8, 0, 0), AcGeVector3d(0, 4, 0),
                                AcGiGeometry::kTransparency8Bit);
    return true;
  }
  void subViewportDraw(AcGiViewportDraw*) override {}

 private:
  // The channels are in the order blue, green, red, alpha, so {0, 255, 255, 255} is yellow and
  // {255, 0, 255, 128} is magenta at about half opacity.
  AcGiPixelBGRA32 m_pixels[2] = {{0, 255, 255, 255}, {255, 0, 255, 128}};  // bottom row first
};
// Registers the class without a way to create it through the runtime class system; the static
// object below is the one used.
ACRX_NO_CONS_DEFINE_MEMBERS(TestTransient, AcGiDrawable)

TestTransient g_transient;

// Draws, as part of itself, the entity that was last in model space when
// ECHOTRANSIENT ran, clipped to drawing (0,0)-(12,20). Thread-safety: main thread only.
class EchoTransient : public AcGiDrawable {
 public:
  ACRX_DECLARE_MEMBERS(EchoTransient);
  Adesk::Boolean isPersistent() const override { return false; }
  AcDbObjectId id() const override { return AcDbObjectId::kNull; }
  Adesk::UInt32 subSetAttributes(AcGiDrawableTraits*) override { return kDrawableNone; }
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* worldDraw) override {
    AcDbEntity* entity = nullptr;
    // With a null id, or an entity that can't be opened, nothing is drawn and the drawable still
    // counts as complete.
    if (acdbOpenObject(entity, echoed, AcDb::kForRead) != Acad::eOk) return true;
    AcGiClipBoundary boundary;
    // Two points stand for a rectangle given by opposite corners.
    boundary.m_aptPoints.append(AcGePoint2d(0, 0));
    boundary.m_aptPoints.append(AcGePoint2d(12, 20));
    bool pushed = worldDraw->geometry().pushClipBoundary(&boundary);
    worldDraw->geometry().draw(entity);
    // Popped only if the push took effect, so that the clip stack is left as it was found.
    if (pushed) worldDraw->geometry().popClipBoundary();
    entity->close();
    return true;
  }
  void subViewportDraw(AcGiViewportDraw*) override {}
  // Set by echoTransient before the drawable is handed to the transient manager, since it may be
  // drawn as soon as it is added.
  AcDbObjectId echoed;  // the entity drawn
};
ACRX_NO_CONS_DEFINE_MEMBERS(EchoTransient, AcGiDrawable)

EchoTransient g_entityEcho;

void echoTransient() {
  AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* blocks = nullptr;
  AcDbBlockTableRecord* model = nullptr;
  if (database == nullptr || database->getSymbolTable(blocks, AcDb::kForRead) != Acad::eOk) return;
  AcDbObjectId modelId;
  blocks->getIdAt(ACDB_MODEL_SPACE, modelId);
  // Only the id is needed from the block table, so it is closed before the model space record is
  // opened.
  blocks->close();
  if (acdbOpenObject(model, modelId, AcDb::kForRead) != Acad::eOk) return;
  AcDbBlockTableRecordIterator* iterator = nullptr;
  // Starts at the end and skips erased entities, so the current entry is already the last one and
  // no step is needed. In an empty model space the iterator is done at once and echoed keeps its
  // earlier value.
  model->newIterator(iterator, false, true);
  if (!iterator->done()) iterator->getEntityId(g_entityEcho.echoed);
  delete iterator;
  model->close();
  bool added = acgiGetTransientManager()->addTransient(&g_entityEcho, kAcGiMain, 0, AcArray<int>());
  acutPrintf(L"\n[plugin] echo %s", added ? L"added" : L"refused");
}

void transientOn() {
  // The manager is given the address of the drawable, so it must be a static object and must be
  // erased before the module goes away; the unload branch does that.
  bool added = acgiGetTransientManager()->addTransient(&g_transient, kAcGiMain, 0, AcArray<int>());
  acutPrintf(L"\n[plugin] transient %s", added ? L"added" : L"refused");
}

void transientOff() {
  bool erased = acgiGetTransientManager()->eraseTransient(&g_transient, AcArray<int>());
  acutPrintf(L"\n[plugin] transient %s", erased ? L"erased" : L"not there");
}

// Reports the plot engine's notifications and, when stamping, adds a
// temporary copy of the first image for each page. Thread-safety: main thread only.
class PlotEcho : public AcPlPlotReactor {
 public:
  void beginPlot(AcPlPlotProgress*, PlotType type) override { acutPrintf(L"\n[plugin] beginPlot %d", type); }
  void beginDocument(AcPlPlotInfo&, const ACHAR* name, Adesk::Int32, bool, const ACHAR*) override {
    acutPrintf(L"\n[plugin] beginDocument %s", name);
  }
  // Plot settings may be missing: type and units are then printed as -1 and fit as 0.
  void beginPage(AcPlPlotPageInfo& page, AcPlPlotInfo& info, bool last) override {
    const AcDbPlotSettings* settings = info.validatedSettings();
    double scale = 0;
    if (settings != nullptr && settings->useStandardScale() && settings->stdScaleType() != AcDbPlotSettings::kScaleToFit)
      settings->getStdScale(scale);
    double n = 0, d = 0;
    if (settings != nullptr && !settings->useStandardScale()) settings->getCustomPrintScale(n, d);
    acutPrintf(L"\n[plugin] beginPage %d entities, last %d, type %d, fit %d, scale %g:%g, units %d",
               page.entityCount(), last ? 1 : 0, settings != nullptr ? static_cast<int>(settings->plotType()) : -1,
               settings != nullptr && settings->useStandardScale() && settings->stdScaleType() == AcDbPlotSettings::kScaleToFit ? 1 : 0,
               n, d, settings != nullptr ? static_cast<int>(settings->plotPaperUnits()) : -1);
    // Done after the report, so the printed entity count is taken before the copy is added.
    if (stamping) stamp(info.layout().database());
  }
  void endPage(AcPlPlotProgress::SheetCancelStatus status) override {
    acutPrintf(L"\n[plugin] endPage %d", static_cast<int>(status));
    // Runs whatever the page's status, so a cancelled page is cleaned up too. It does nothing if
    // no definition was stamped.
    unstamp();
  }
  void endDocument(AcPlPlotProgress::PlotCancelStatus status) override {
    acutPrintf(L"\n[plugin] endDocument %d", static_cast<int>(status));
  }
  void endPlot(AcPlPlotProgress::PlotCancelStatus status) override {
    acutPrintf(L"\n[plugin] endPlot %d", static_cast<int>(status));
  }
  bool stamping = false;  // PLOTSTAMP was run

 private:
  void stamp(AcDbDatabase* database) {
    AcApDocument* document = acDocManagerPtr()->document(database);
    // Changing a document's database outside its own command needs a document lock, which is held
    // until the end of the method.
    if (document == nullptr || acDocManagerPtr()->lockDocument(document, AcAp::kWrite) != Acad::eOk) return;
    AcDbObjectId dictionaryId = AcDbRasterImageDef::imageDictionary(database), sourceId;
    AcDbDictionary* dictionary = nullptr;
    if (!dictionaryId.isNull() && acdbOpenObject(dictionary, dictionaryId, AcDb::kForWrite) == Acad::eOk) {
      AcDbDictionaryIterator* entries = dictionary->newIterator();
      if (entries != nullptr && !entries->done()) sourceId = entries->objectId();
      delete entries;
      AcDbRasterImageDef* source = nullptr;
      // The path is copied, because the source definition is closed before the path is used.
      std::wstring path;
      if (!sourceId.isNull() && acdbOpenObject(source, sourceId, AcDb::kForRead) == Acad::eOk) {
        path = source->activeFileName();
        source->close();
      }
      auto* definition = new AcDbRasterImageDef();
      definition->setSourceFileName(path.c_str());
      // The definition has to be in the database before an image can refer to it. If it is added
      // but doesn't load, no image is made, yet m_definition is set and unstamp still removes it.
      if (dictionary->setAt(L"STAMP", definition, m_definition) == Acad::eOk && definition->load() == Acad::eOk) {
        AcGeVector2d size = definition->size();
        auto* image = new AcDbRasterImage();
        image->setImageDefId(m_definition);
        // A quarter of a unit a pixel: a 200 x 100 picture gets the edges (50, 0) and (0, 25) and
        // covers (0, 30)-(50, 55).
        image->setOrientation(AcGePoint3d(0, 30, 0), AcGeVector3d(size.x / 4, 0, 0), AcGeVector3d(0, size.y / 4, 0));
        AcDbBlockTableRecord* model = nullptr;
        if (acdbOpenObject(model, database->modelSpaceId(), AcDb::kForWrite) == Acad::eOk) {
          // A successful append hands the image to the database, so it is closed; after a failure
          // it still belongs to this code and is deleted.
          if (model->appendAcDbEntity(m_image, image) == Acad::eOk) image->close();
          else delete image;
          model->close();
        } else {
          delete image;
        }
      }
      definition->close();
      dictionary->close();
    }
    acDocManagerPtr()->unlockDocument(document);
  }
  void unstamp() {
    if (m_definition.isNull()) return;
    AcDbDatabase* database = m_definition.database();
    AcApDocument* document = database != nullptr ? acDocManagerPtr()->document(database) : nullptr;
    if (document != nullptr && acDocManagerPtr()->lockDocument(document, AcAp::kWrite) == Acad::eOk) {
      AcDbDictionary* dictionary = nullptr;
      if (acdbOpenObject(dictionary, AcDbRasterImageDef::imageDictionary(database), AcDb::kForWrite) == Acad::eOk) {
        // The entry is taken out before the definition is erased, so the dictionary isn't left
        // naming an erased object.
        dictionary->remove(m_definition);
        dictionary->close();
      }
      AcDbObject* object = nullptr;
      // The image goes before the definition it refers to. The open simply fails when no image was
      // appended and the id is null.
      if (acdbOpenObject(object, m_image, AcDb::kForWrite) == Acad::eOk) {
        object->erase(true);
        object->close();
      }
      if (acdbOpenObject(object, m_definition, AcDb::kForWrite) == Acad::eOk) {
        object->erase(true);
        object->close();
      }
      acDocManagerPtr()->unlockDocument(document);
    }
    // Forgetting both ids makes a further call return at once and lets the next page start afresh.
    m_definition = m_image = AcDbObjectId::kNull;
  }
  AcDbObjectId m_definition;  // the temporary definition, or null
  AcDbObjectId m_image;       // its image
} g_plotEcho;

// Only sets a flag; the copy is made at the next beginPage. Nothing here clears it, so stamping
// lasts until the module is unloaded.
void plotStamp() { g_plotEcho.stamping = true; }

atiltest::TestCodec g_codec;  // serves the host's own image commands

}  // namespace

// C linkage keeps the name unmangled, so that the host can find it. The init branch attaches the
// reactors, commands and codec, and the unload branch must detach whatever was attached since,
// because these objects and functions vanish with the module.
extern "C" TEST_PLUGIN_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                  void* appId) {
  auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"));
  switch (message) {
    case AcRx::kInitAppMsg:
      // Allows the module to be unloaded again; applications are locked in memory by default.
      linker->unlockApplication(appId);
      // Declares that the module copes with several open documents.
      linker->registerAppMDIAware(appId);
      // The shared group name lets the unload branch remove these commands with a single call.
      commands()->addCommand(L"VELTRANE_TEST", L"HELLO", L"HELLO", ACRX_CMD_MODAL, hello);
      commands()->addCommand(L"VELTRANE_TEST", L"TRANSIENTON", L"TRANSIENTON", ACRX_CMD_MODAL, transientOn);
      commands()->addCommand(L"VELTRANE_TEST", L"TRANSIENTOFF", L"TRANSIENTOFF", ACRX_CMD_MODAL, transientOff);
      commands()->addCommand(L"VELTRANE_TEST", L"ECHOTRANSIENT", L"ECHOTRANSIENT", ACRX_CMD_MODAL, echoTransient);
      commands()->addCommand(L"VELTRANE_TEST", L"PLOTSTAMP", L"PLOTSTAMP", ACRX_CMD_MODAL, plotStamp);
      commands()->addCommand(L"VELTRANE_TEST", L"WATCH", L"WATCH", ACRX_CMD_MODAL, watch);
      commands()->addCommand(L"VELTRANE_TEST", L"PICKFILE", L"PICKFILE", ACRX_CMD_MODAL, pickFile);
      editor()->addReactor(&g_echo);
      if (acplPlotReactorMgrPtr() != nullptr) acplPlotReactorMgrPtr()->addReactor(&g_plotEcho);
      if (AdHostImageAppServices* images = getAdHostImageAppServices();
          images != nullptr && images->registerFormatCodec(g_codec))
        images->enableRegisteredCodecs(true);
      acutPrintf(L"\n[plugin] init, %d drawing(s) open", acDocManagerPtr()->documentCount());
      break;
    case AcRx::kLoadDwgMsg:
      acutPrintf(L"\n[plugin] drawing %s", acDocManagerPtr()->curDocument()->docTitle());
      break;
    case AcRx::kUnloadAppMsg:
      // A refresh may still be pending, and its callback would be called after the module's code
      // is gone.
      if (g_timer != 0) KillTimer(nullptr, g_timer);
      g_timer = 0;
      commands()->removeGroup(L"VELTRANE_TEST");
      editor()->removeReactor(&g_echo);
      acDocManagerPtr()->removeReactor(&g_documentEcho);
      // The image is reopened by id because it may have been erased since WATCH ran; if it can't
      // be opened, the detach is skipped.
      if (AcDbObject* image = nullptr;
          !g_imageEcho.watched.isNull() && acdbOpenObject(image, g_imageEcho.watched, AcDb::kForRead) == Acad::eOk) {
        image->removeReactor(&g_imageEcho);
        image->close();
      }
      if (acplPlotReactorMgrPtr() != nullptr) acplPlotReactorMgrPtr()->removeReactor(&g_plotEcho);
      if (AdHostImageAppServices* images = getAdHostImageAppServices()) images->unregisterFormatCodec(g_codec);
      if (acgiGetTransientManager() != nullptr) {
        // Both are erased without asking whether they are shown; eraseTransient just returns false
        // for one that isn't.
        acgiGetTransientManager()->eraseTransient(&g_transient, AcArray<int>());
        acgiGetTransientManager()->eraseTransient(&g_entityEcho, AcArray<int>());
      }
      acutPrintf(L"\n[plugin] unload");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

extern "C" TEST_PLUGIN_EXPORT Adesk::UInt32 acrxGetApiVersion() {
  // The release goes in the high 16 bits and the low half stays 0, so 26 gives 0x1A0000.
  return static_cast<Adesk::UInt32>(TEST_PLUGIN_RELEASE) << 16;
}
