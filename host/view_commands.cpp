// ZOOM, PAN, RTZOOM, RTPAN, LAYOUT, MODEL, MVIEW, MSPACE and PSPACE.
#include "arguments.h"
#include "dbmain.h"
#include "arx/host_views.h"
#include "message_loop.h"
#include "shell.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace host {

namespace {

// The view that shows the rectangle whole, centred, with no margin.
arx_host::View fitted(AcDbDatabase* database, AcGePoint2d low, AcGePoint2d high) {
  // The viewport's pixel size gives the aspect ratio; its width must not be zero, as it is a
  // divisor below.
  AcGeVector2d pixels = arx_host::currentViewportPixels(database);
  double width = std::fabs(high.x - low.x), height = std::fabs(high.y - low.y);
  arx_host::View view;
  view.center = AcGePoint2d((low.x + high.x) / 2, (low.y + high.y) / 2);
  // A view stores only its height, so the width is converted to the height that would show it. A
  // 200 x 50 rectangle in an 800 x 400 viewport needs max(50, 200 * 400 / 800) = 100.
  view.height = std::max(height, width * pixels.y / pixels.x);
  return view;
}

std::wstring upperWord(std::wstring word) {
  for (wchar_t& c : word) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return word;
}

// Each option only computes a new view; it is applied in one place at the end, so bad input leaves
// the current view untouched. ZOOM without an option falls through to the usage message.
void zoom(const Invocation& invocation) {
  BuiltinCommand command(L"ZOOM", false);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"ZOOM: no drawing is open.");
  const auto& w = invocation.words;
  std::wstring option = w.size() > 1 ? upperWord(w[1]) : L"";
  arx_host::View view = arx_host::currentView(database);
  if (option == L"E" && w.size() == 2) {
    AcGePoint3d low = database->extmin(), high = database->extmax();
    // Extents whose minimum exceeds their maximum mean that nothing has been measured, as in an
    // empty drawing, so the drawing limits are shown instead.
    if (low.x > high.x) {
      view = fitted(database, database->limmin(), database->limmax());
    } else {
      view = fitted(database, AcGePoint2d(low.x, low.y), AcGePoint2d(high.x, high.y));
    }
  } else if (option == L"W" && w.size() == 4) {
    auto a = parsePoint(w[2]), b = parsePoint(w[3]);
    // Corners may come in either order, since fitted takes the midpoint and absolute differences,
    // but a rectangle without width or height is refused.
    if (!a || !b || a->x == b->x || a->y == b->y) return command.cancel(L"ZOOM W: expected two corners x1,y1 x2,y2.");
    view = fitted(database, *a, *b);
  } else if (option == L"C" && w.size() == 4) {
    auto center = parsePoint(w[2]);
    auto height = parseNumber(w[3]);
    if (!center || !height || *height <= 0) return command.cancel(L"ZOOM C: expected a centre x,y and a height > 0.");
    view = arx_host::View{*center, *height};
  } else if (option == L"S" && w.size() == 3) {
    auto factor = parseNumber(w[2]);
    if (!factor || *factor <= 0) return command.cancel(L"ZOOM S: expected a factor > 0.");
    // A larger factor magnifies by showing less: factor 2 turns a height of 100 into 50. The
    // centre stays.
    view.height /= *factor;
  } else {
    return command.cancel(L"ZOOM: expected E, W x1,y1 x2,y2, C x,y height or S factor.");
  }
  if (!arx_host::setCurrentView(database, view)) return command.fail(L"ZOOM: the view cannot be changed.");
  command.ended();
}

void pan(const Invocation& invocation) {
  BuiltinCommand command(L"PAN", false);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"PAN: no drawing is open.");
  auto shift = invocation.words.size() == 2 ? parsePoint(invocation.words[1]) : std::nullopt;
  if (!shift) return command.cancel(L"PAN: expected a displacement dx,dy.");
  // The drawing moves by the displacement: the view moves the other way.
  arx_host::View view = arx_host::currentView(database);
  view.center = view.center - AcGeVector2d(shift->x, shift->y);
  if (!arx_host::setCurrentView(database, view)) return command.fail(L"PAN: the view cannot be changed.");
  command.ended();
}

// The interactive forms: the steps arrive inside one running command, with
// the message loop running between them.
void interactive(const Invocation& invocation, bool isZoom) {
  const wchar_t* name = isZoom ? L"RTZOOM" : L"RTPAN";
  BuiltinCommand command(name, false);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(std::wstring(name) + L": no drawing is open.");
  const auto& w = invocation.words;
  double factor = 0;
  AcGePoint2d shift;
  // The pause defaults to 30 ms and applies when no fourth word is given.
  long steps = 0, pause = 30;
  bool valid = w.size() == 3 || w.size() == 4;
  if (valid) {
    auto count = parseInteger(w[2]);
    // At least one step is required because the step count is a divisor in the loop.
    valid = count.has_value() && *count >= 1 && *count <= 10000;
    steps = count.value_or(0);
  }
  if (valid && w.size() == 4) {
    auto ms = parseInteger(w[3]);
    valid = ms.has_value() && *ms >= 0;
    pause = ms.value_or(0);
  }
  if (valid && isZoom) {
    auto value = parseNumber(w[1]);
    valid = value.has_value() && *value > 0;
    // The fallback values here and above only keep the variables defined; an invalid argument
    // leaves valid false and the command is cancelled before they are used.
    factor = value.value_or(1);
  } else if (valid) {
    auto value = parsePoint(w[1]);
    valid = value.has_value();
    shift = value.value_or(AcGePoint2d());
  }
  if (!valid)
    return command.cancel(isZoom ? L"RTZOOM: expected a factor > 0, a step count and optionally ms between steps."
                                 : L"RTPAN: expected dx,dy, a step count and optionally ms between steps.");
  for (long step = 0; step < steps; ++step) {
    // The view is read again for every step, because timers run by the message loop may have
    // changed it during the pause.
    arx_host::View view = arx_host::currentView(database);
    // Equal ratios multiply up to the whole factor: factor 8 in 3 steps halves the height each
    // time, so 80 becomes 40, 20 and then 10. The pan below splits its displacement into equal
    // parts instead.
    if (isZoom) view.height /= std::pow(factor, 1.0 / static_cast<double>(steps));
    else view.center = view.center - AcGeVector2d(shift.x / steps, shift.y / steps);
    // A failure part-way ends the command but keeps the steps already applied.
    if (!arx_host::setCurrentView(database, view)) return command.fail(std::wstring(name) + L": the view cannot be changed.");
    // The pause also follows the last step, so the command is still running while timers due then
    // are served.
    runMessageLoopFor(static_cast<std::uint64_t>(pause));
  }
  command.ended();
}

void rtzoom(const Invocation& invocation) { interactive(invocation, true); }
void rtpan(const Invocation& invocation) { interactive(invocation, false); }

void layout(const Invocation& invocation) {
  BuiltinCommand command(L"LAYOUT", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"LAYOUT: no drawing is open.");
  // Taken from the raw line rather than from the words, so a layout name containing spaces stays
  // whole.
  std::wstring name = restAfterWords(invocation.line, 1);
  if (name.empty()) return command.cancel(L"LAYOUT: expected a layout name.");
  if (arx_host::setLayout(database, name, true) != Acad::eOk) return command.fail(L"LAYOUT: cannot make " + name + L" current.");
  command.ended();
}

void model(const Invocation& invocation) {
  BuiltinCommand command(L"MODEL", false);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"MODEL: no drawing is open.");
  if (invocation.words.size() != 1) return command.cancel(L"MODEL takes no arguments.");
  arx_host::setModel(database);
  command.ended();
}

// Adds a floating viewport to the current layout under a write lock. Tile mode means the model tab
// is current, which has no paper to hold one, so the command is cancelled before its corners are
// parsed.
void mview(const Invocation& invocation) {
  BuiltinCommand command(L"MVIEW", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"MVIEW: no drawing is open.");
  if (database->tilemode()) return command.cancel(L"MVIEW: not allowed in the model tab.");
  // A wrong word count leaves both corners empty, so it shares the message for unreadable or
  // degenerate corners.
  auto a = invocation.words.size() == 3 ? parsePoint(invocation.words[1]) : std::nullopt;
  auto b = invocation.words.size() == 3 ? parsePoint(invocation.words[2]) : std::nullopt;
  if (!a || !b || a->x == b->x || a->y == b->y) return command.cancel(L"MVIEW: expected two corners x1,y1 x2,y2.");
  AcDbObjectId id;
  if (arx_host::addFloatingViewport(database, *a, *b, id) != Acad::eOk) return command.fail(L"MVIEW: cannot add the viewport.");
  command.ended();
}

// Typed arguments are ignored. A refusal is reported as cancelled rather than failed, as it
// depends on the current layout having a floating viewport.
void mspace(const Invocation&) {
  BuiltinCommand command(L"MSPACE", false);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"MSPACE: no drawing is open.");
  if (arx_host::setModelSpaceViewport(database) != Acad::eOk)
    return command.cancel(L"MSPACE: there is no floating viewport in the current layout.");
  command.ended();
}

void pspace(const Invocation&) {
  BuiltinCommand command(L"PSPACE", false);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"PSPACE: no drawing is open.");
  // A refused switch also counts as cancelled, like MVIEW in the model tab.
  if (arx_host::setPaperSpace(database) != Acad::eOk) return command.cancel(L"PSPACE: not allowed in the model tab.");
  command.ended();
}

}  // namespace

// Keys must be upper case, because runLine upper-cases the typed name before looking it up.
void addViewCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands) {
  commands[L"ZOOM"] = zoom;
  commands[L"PAN"] = pan;
  commands[L"RTZOOM"] = rtzoom;
  commands[L"RTPAN"] = rtpan;
  commands[L"LAYOUT"] = layout;
  commands[L"MODEL"] = model;
  commands[L"MVIEW"] = mview;
  commands[L"MSPACE"] = mspace;
  commands[L"PSPACE"] = pspace;
}

}  // namespace host
