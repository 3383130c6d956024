// SCREENSHOT, PLOT, -PLOT, PUBLISH and -PUBLISH.
#include "arguments.h"
#include "dbmain.h"
#include "dbdict.h"
#include "acdocman.h"
#include "arx/host_test_hooks.h"
#include "arx/host_views.h"
#include "dblayout.h"
#include "dbsymtb.h"
#include "acedads.h"
#include "dbents.h"
#include "wide_text.h"
#include "plot_job.h"
#include "plot_options.h"
#include "render/png_output.h"
#include "scene.h"
#include "shell.h"

namespace host {

namespace {

// A directive: it observes the screen and must not disturb what it shows.
void screenshot(const Invocation& invocation) {
  // Failures are only said, with no BuiltinCommand, so a screenshot does not start or end a
  // command.
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return Shell::say(L"SCREENSHOT: no drawing is open.");
  std::wstring path = pathAfterWords(invocation.line, 1);
  if (path.empty()) return Shell::say(L"SCREENSHOT: expected a file name.");
  arx_host::ScreenSize size = arx_host::screenSize();
  render::Canvas canvas = renderScreen(database, size.width, size.height);
  if (!render::writePng(widetext::toUtf8(path), canvas)) return Shell::say(L"SCREENSHOT: cannot write " + path + L".");
  Shell::say(L"Screenshot " + path + L" (" + std::to_wstring(size.width) + L" x " + std::to_wstring(size.height) +
             L" pixels).");
}

// The extents of a block's entities, a layout's sheet viewport left out.
bool blockExtents(AcDbObjectId blockId, bool paper, AcDbExtents& extents) {
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return false;
  // In model space the flag starts true and no viewport is skipped. On paper the first viewport in
  // block order is taken for the sheet and left out, while later ones count like other entities.
  bool sheetSeen = !paper;
  for (AcDbObjectId id : block->entityIds()) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents one;
    bool sheet = !sheetSeen && entity->isKindOf(AcDbViewport::desc());
    if (sheet) sheetSeen = true;
    // An entity that has no extents adds nothing. If none has any, the box stays empty and the
    // result is false.
    if (!sheet && entity->getGeomExtents(one) == Acad::eOk) extents.addExt(one);
    entity->close();
  }
  block->close();
  return !extents.isEmpty();
}

// The plotted area in the layout's units; false when there is none.
bool plotArea(AcDbDatabase* database, const PlotOptions& options, bool paper, AcDbObjectId blockId, double sheetWidth,
              double sheetHeight, AcGePoint2d& low, AcGePoint2d& high, AcDbPlotSettings::PlotType& type) {
  // The default is resolved first, so that the switch sees the area really meant: the sheet on
  // paper, the current view in the model.
  PlotArea area = options.area;
  if (area == PlotArea::kDefault) area = paper ? PlotArea::kLayout : PlotArea::kDisplay;
  arx_host::ScreenSize screen = arx_host::screenSize();
  switch (area) {
    case PlotArea::kExtents: {
      type = AcDbPlotSettings::kExtents;
      AcDbExtents extents;
      if (!blockExtents(blockId, paper, extents)) return false;
      low = AcGePoint2d(extents.minPoint().x, extents.minPoint().y);
      high = AcGePoint2d(extents.maxPoint().x, extents.maxPoint().y);
      break;
    }
    case PlotArea::kLimits:
    case PlotArea::kLayout:
      type = area == PlotArea::kLimits ? AcDbPlotSettings::kLimits : AcDbPlotSettings::kLayout;
      // Limits and layout share this rule. On paper both mean the sheet from its origin, in the
      // model both mean the drawing limits.
      if (paper) {
        low = AcGePoint2d(0, 0);
        high = AcGePoint2d(sheetWidth, sheetHeight);
      } else {
        low = database->limmin();
        high = database->limmax();
      }
      break;
    case PlotArea::kDisplay: {
      type = AcDbPlotSettings::kDisplay;
      arx_host::View view = paper ? arx_host::paperView(database) : arx_host::currentView(database);
      // A view stores its height only, and the width follows from the shape of the screen: a
      // height of 90 on a 1600 x 900 screen gives 160.
      double width = view.height * screen.width / screen.height;
      low = AcGePoint2d(view.center.x - width / 2, view.center.y - view.height / 2);
      high = AcGePoint2d(view.center.x + width / 2, view.center.y + view.height / 2);
      break;
    }
    case PlotArea::kWindow:
    case PlotArea::kDefault:
      type = AcDbPlotSettings::kWindow;
      // The default was replaced above, so what arrives here is a window with the corners given in
      // the options.
      low = options.windowMin;
      high = options.windowMax;
      break;
  }
  // Both sides must be longer than zero. Extents of a single horizontal line have no height and
  // give false, as does a window with its corners swapped.
  return high.x > low.x && high.y > low.y;
}

// A layout of the drawing by its tab name (any case); null when there is none.
AcDbObjectId layoutNamed(AcDbDatabase* database, const std::wstring& name) {
  AcDbDictionary* layouts = nullptr;
  if (database->getLayoutDictionary(layouts, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId found;
  AcDbDictionaryIterator* iterator = layouts->newIterator();
  for (; iterator != nullptr && !iterator->done(); iterator->next()) {
    AcDbLayout* layout = nullptr;
    if (acdbOpenObject(layout, iterator->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    // Both names are folded to upper case, and the layout is closed before the loop stops on a
    // match.
    if (upperCase(layout->layoutName()) == upperCase(name)) found = iterator->objectId();
    layout->close();
    if (!found.isNull()) break;
  }
  delete iterator;
  layouts->close();
  return found;
}

// One sheet of a job: the layout's settings with the command's options
// written in, and its page. False with a reason when it cannot be plotted.
bool makeSheet(AcDbDatabase* database, AcDbObjectId layoutId, const PlotOptions& options, std::wstring path,
               PlotSheet& sheet, std::wstring& error) {
  // The options are written into a copy of the layout's settings. The layout is opened for read
  // and closed early, so a plot does not change what the drawing stores.
  sheet.layoutId = layoutId;
  sheet.path = std::move(path);
  AcDbLayout* layout = nullptr;
  if (acdbOpenObject(layout, layoutId, AcDb::kForRead) != Acad::eOk) {
    error = L"the layout cannot be read.";
    return false;
  }
  const bool paper = !layout->modelType();
  sheet.settings = std::make_unique<AcDbPlotSettings>(!paper);
  sheet.settings->copyFrom(layout);
  AcDbObjectId blockId = layout->getBlockTableRecordId();
  layout->close();
  AcDbPlotSettings& settings = *sheet.settings;

  // A paper layout's sheet is its own paper, whatever paper the plot uses.
  double sheetWidth = 297, sheetHeight = 210;
  settings.getPlotPaperSize(sheetWidth, sheetHeight);
  double paperWidth = sheetWidth, paperHeight = sheetHeight;
  // Only the paper of the plot changes here. With a 297 x 210 sheet and 420 x 297 given as the
  // paper size, the area of the layout stays 297 x 210 and the page becomes 420 x 297.
  if (options.paperSizeMm) {
    paperWidth = options.paperSizeMm->x;
    paperHeight = options.paperSizeMm->y;
    settings.setPlotPaperSize(paperWidth, paperHeight);
  }
  AcGePoint2d low, high;
  AcDbPlotSettings::PlotType type = AcDbPlotSettings::kDisplay;
  if (!plotArea(database, options, paper, blockId, sheetWidth, sheetHeight, low, high, type)) {
    error = L"there is nothing to plot in that area.";
    return false;
  }
  settings.setPlotType(type);
  // The other plot types name their area by themselves; a window needs its corners stored too.
  if (type == AcDbPlotSettings::kWindow) settings.setPlotWindowArea(low.x, low.y, high.x, high.y);
  // The model tab fits by default, a paper layout plots at 1:1.
  const bool fit = options.fit.value_or(!paper);
  if (fit) {
    settings.setUseStandardScale(true);
    settings.setStdScaleType(AcDbPlotSettings::kScaleToFit);
  } else {
    // The standard scale must be switched off for the custom one to count. It is a ratio of paper
    // units to drawing units: 1 to 50 draws 50 drawing units as one unit on paper.
    settings.setUseStandardScale(false);
    settings.setCustomPrintScale(options.paperUnits, options.drawingUnits);
  }
  // Without this option the unit copied from the layout stands, and the page request below reads
  // back whichever applies.
  if (options.inches)
    settings.setPlotPaperUnits(*options.inches ? AcDbPlotSettings::kInches : AcDbPlotSettings::kMillimeters);
  // The copy may carry a rotation from the layout. It is reset because the page request has none,
  // and the two must describe the same page.
  settings.setPlotRotation(AcDbPlotSettings::k0degrees);

  // The request repeats the values just stored in the settings; an option added to one has to
  // reach the other.
  render::PageRequest request;
  request.minX = low.x;
  request.minY = low.y;
  request.maxX = high.x;
  request.maxY = high.y;
  request.fit = fit;
  request.paperUnits = options.paperUnits;
  request.drawingUnits = options.drawingUnits;
  request.inches = settings.plotPaperUnits() == AcDbPlotSettings::kInches;
  request.paperWidthMm = paperWidth;
  request.paperHeightMm = paperHeight;
  request.dpi = options.dpi;
  std::optional<render::PageGeometry> page = render::pageGeometry(request);
  if (!page) {
    error = L"the page would be larger than the host plots.";
    return false;
  }
  sheet.page = *page;
  return true;
}

// Serves four command names and tells them apart by the first word. It checks the options, builds
// every sheet, and only then runs the job or queues it, so a wrong layout name stops the command
// before anything is plotted.
void plot(const Invocation& invocation) {
  const std::wstring& name = invocation.words[0];
  BuiltinCommand command(name, false);
  std::wstring error;
  std::vector<std::wstring> arguments(invocation.words.begin() + 1, invocation.words.end());
  // A quoted file name keeps its blanks; the options follow its closing quote.
  if (const std::optional<QuotedPath> quoted = quotedPath(restAfterWords(invocation.line, 1))) {
    // The path goes back in front of the options, which gives the parser the same order as for an
    // unquoted name.
    arguments = quoted->after;
    arguments.insert(arguments.begin(), quoted->path);
  }
  std::optional<PlotOptions> options = parsePlotOptions(arguments, error);
  if (!options) return command.cancel(name + L": " + error + L".");
  const bool publish = name == L"PUBLISH" || name == L"-PUBLISH";
  if (!options->sheets.empty() && !publish) return command.cancel(name + L": SHEETS is for PUBLISH.");
  AcApDocument* document = acDocManagerPtr() != nullptr ? acDocManagerPtr()->curDocument() : nullptr;
  if (document == nullptr) return command.fail(name + L": no drawing is open.");
  AcDbDatabase* database = document->database();

  auto job = std::make_unique<PlotJob>();
  job->commandName = name;
  job->document = document;
  // Without SHEETS the job has one sheet, the current layout, and the loop below does not run.
  // Otherwise it has one sheet for each name, in the order given, with a path made from the
  // layout's name.
  if (options->sheets.empty()) {
    PlotSheet sheet;
    if (!makeSheet(database, arx_host::currentLayoutId(database), *options, options->path, sheet, error))
      return command.fail(name + L": " + error);
    job->sheets.push_back(std::move(sheet));
  }
  for (const std::wstring& layoutName : options->sheets) {
    AcDbObjectId layoutId = layoutNamed(database, layoutName);
    if (layoutId.isNull()) return command.cancel(name + L": no layout named " + layoutName + L".");
    PlotSheet sheet;
    if (!makeSheet(database, layoutId, *options, sheetPath(options->path, layoutName), sheet, error))
      return command.fail(name + L": " + layoutName + L": " + error);
    job->sheets.push_back(std::move(sheet));
  }

  // A plot goes on in the background when BACKGROUNDPLOT has bit 1, a
  // publish when it has bit 2; their command-line forms never do.
  const int backgroundBit = name == L"PLOT" ? 1 : name == L"PUBLISH" ? 2 : 0;
  resbuf value{};
  // The variable is read only for PLOT and PUBLISH, and a failed read means foreground. With
  // BACKGROUNDPLOT at 2, PUBLISH goes to the background and PLOT does not.
  job->background = backgroundBit != 0 && acedGetVar(L"BACKGROUNDPLOT", &value) == RTNORM &&
                    (value.resval.rint & backgroundBit) != 0;
  if (job->background) {
    // The queue takes over the job and leaves the pointer null, so the message below relies on
    // locals alone. The command ends now, although the job may still be waiting.
    queueBackgroundJob(std::move(job));
    Shell::say(name + (publish ? L": publishing goes on in the background." : L": plotting goes on in the background."));
    return command.ended();
  }
  std::vector<std::wstring> messages;
  const bool done = runPlotJob(*job, messages);
  // When the job fails, its last message is held back for fail: of three messages two are said
  // here. Adding to i, not subtracting from the size, avoids unsigned wrap-around on an empty
  // list.
  for (std::size_t i = 0; i + (done ? 0 : 1) < messages.size(); ++i) Shell::say(messages[i]);
  // A failed job must leave at least one message, as back() on an empty vector is undefined.
  if (!done) return command.fail(messages.back());
  command.ended();
}

// REFUSELOCKS n [AT notification]: document locks refused from now, or from
// the moment the next plot job sends that notification.
void refuseLocks(const Invocation& invocation) {
  const auto& w = invocation.words;
  const std::optional<long> count = w.size() >= 2 ? parseInteger(w[1]) : std::nullopt;
  const bool at = w.size() == 4 && upperCase(w[2]) == L"AT";
  const std::optional<PlotNotification> notification = at ? plotNotificationNamed(w[3]) : std::nullopt;
  // Two words are enough without AT; any other count needs a known notification, which is looked
  // up only when there are four words with AT third. The upper bound lets the count fit an int.
  if (!count || *count < 0 || *count > 1000000 || (w.size() != 2 && !notification))
    return Shell::say(L"REFUSELOCKS: expected a count and an optional AT beginPlot, beginDocument, beginPage, "
                      L"endPage, endDocument or endPlot.");
  // With AT the count is only armed for later, and the immediate refusal below is not touched.
  if (notification) return refuseLocksAt(*notification, static_cast<int>(*count));
  if (*count == 0) refuseLocksAt(PlotNotification::kBeginPlot, 0);  // nothing armed either
  arx_test::refuseDocumentLocks(static_cast<int>(*count));
}

// PAGEIMAGES ON|OFF: whether plot pages list the images they drew.
void pageImages(const Invocation& invocation) {
  // A missing or extra word is refused just like a word other than ON or OFF, and the setting then
  // stays as it was.
  const std::wstring choice = invocation.words.size() == 2 ? upperCase(invocation.words[1]) : L"";
  if (choice != L"ON" && choice != L"OFF") return Shell::say(L"PAGEIMAGES: expected ON or OFF.");
  reportPageImages(choice == L"ON");
}

}  // namespace

// Directives and commands go into separate maps. The plot names share one handler, which compares
// the first word with upper-case names, so it must receive the name in that form.
void addOutputCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands,
                       std::map<std::wstring, void (*)(const Invocation&)>& directives) {
  directives[L"SCREENSHOT"] = screenshot;
  directives[L"REFUSELOCKS"] = refuseLocks;
  directives[L"PAGEIMAGES"] = pageImages;
  commands[L"PLOT"] = plot;
  commands[L"-PLOT"] = plot;
  commands[L"PUBLISH"] = plot;
  commands[L"-PUBLISH"] = plot;
}

}  // namespace host
