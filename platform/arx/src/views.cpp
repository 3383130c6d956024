/*
 * Tracks which space of a drawing is being looked at and answers for its view, layout and
 * viewport. Each database's state holds a tilemode flag, a current paper layout and an active
 * floating viewport; together they decide whether a view query or change reaches the model view, a
 * viewport entity or the stored view of a sheet. The switching functions alter those fields and
 * then notify viewChanged, so the queries derive their answers afresh on each call. Screen size is
 * the one value shared by all databases.
 */
#include "arx/host_views.h"

#include "dbdict.h"
#include "arx/host_commands.h"
#include "dblayout.h"
#include "dbsymtb.h"
#include "dbents.h"
#include "database_state.h"
#include "host_services.h"

#include <algorithm>
#include <cmath>

namespace arx_host {

namespace {

ScreenSize g_screen;  // the host window's drawing area

// Looks an object up by id without opening or closing it, so callers get a bare pointer. The
// result is null when the object is of another class, which is why callers test it.
template <class T>
T* resident(AcDbObjectId id) {
  return T::cast(ObjectAccess::object(id));
}

// Null means that no floating viewport is in use: the model tab is showing, paper space is active,
// or the stored viewport has been erased. In the erased case the id stays in the state, but
// callers fall back to the sheet's own view.
AcDbViewport* activeViewport(const AcDbDatabase* database) {
  const auto& state = ObjectAccess::state(database);
  if (state.tilemode) return nullptr;
  auto* viewport = resident<AcDbViewport>(state.activeViewport);
  return viewport != nullptr && !viewport->isErased() ? viewport : nullptr;
}

// Returns a reference into the state so that setCurrentView can assign through it. The entry is
// made on first use, so even a query on a const database may add one.
View& paperViewOf(const AcDbDatabase* database) {
  auto& state = ObjectAccess::state(database);
  auto found = state.paperViews.find(state.currentLayout);
  if (found == state.paperViews.end()) {
    // A sheet seen whole, as a layout is first shown.
    View sheet;
    double width = 297, height = 210;
    if (auto* layout = resident<AcDbLayout>(state.currentLayout)) layout->getPlotPaperSize(width, height);
    sheet.center = AcGePoint2d(width / 2, height / 2);
    // The extra tenth leaves a margin around the sheet: a 297 by 210 sheet is centred at (148.5,
    // 105) with a view height of 231.
    sheet.height = height * 1.1;
    found = state.paperViews.emplace(state.currentLayout, sheet).first;
  }
  return found->second;
}

// Changes an entity the host itself owns, whoever holds the document lock.
template <class T, class Change>
bool changeQuietly(T* object, Change change) {
  // An object that someone already has open is left alone, since closing it here would end an open
  // this function did not make. The caller learns of it from the false result.
  if (ObjectAccess::isOpen(object)) return false;
  ObjectAccess::markOpened(object, true);
  change(object);
  ObjectAccess::closeQuietly(object);
  return true;
}

// Stays empty when model space holds nothing measurable; entities that are erased or cannot give
// their extents are left out.
AcDbExtents modelExtents(const AcDbDatabase* database) {
  AcDbExtents all;
  auto* block = resident<AcDbBlockTableRecord>(database->modelSpaceId());
  if (block == nullptr) return all;
  for (AcDbObjectId id : block->entityIds()) {
    auto* entity = resident<AcDbEntity>(id);
    AcDbExtents extents;
    if (entity != nullptr && !entity->isErased() && entity->getGeomExtents(extents) == Acad::eOk) all.addExt(extents);
  }
  return all;
}

}  // namespace

void setScreenSize(ScreenSize size) {
  // Sizes that are not positive are ignored and the previous one stays, so the pixel scale is
  // never worked out from a zero height.
  if (size.width > 0 && size.height > 0) g_screen = size;
}
ScreenSize screenSize() { return g_screen; }

View currentView(const AcDbDatabase* database) {
  const auto& state = ObjectAccess::state(database);
  if (state.tilemode) return state.modelView;
  if (auto* viewport = activeViewport(database)) {
    AcGePoint3d target = viewport->viewTarget();
    AcGePoint2d center = viewport->viewCenter();
    // A viewport stores its centre relative to its target, while a View holds the sum. With target
    // (100, 50) and stored centre (10, 5) this reports (110, 55); setCurrentView subtracts the
    // target again.
    return View{{center.x + target.x, center.y + target.y}, viewport->viewHeight()};
  }
  return paperViewOf(database);
}

View paperView(const AcDbDatabase* database) { return paperViewOf(database); }

AcGeVector2d currentViewportPixels(const AcDbDatabase* database) {
  if (auto* viewport = activeViewport(database)) {
    // A floating viewport is measured in paper units, so its pixel size depends on how far the
    // sheet is zoomed. At screen height 768 and sheet view height 231 the scale is about 3.32, and
    // a viewport 100 units wide comes to 332 pixels.
    double pixelsPerUnit = g_screen.height / paperViewOf(database).height;
    return AcGeVector2d(std::round(viewport->width() * pixelsPerUnit), std::round(viewport->height() * pixelsPerUnit));
  }
  return AcGeVector2d(g_screen.width, g_screen.height);
}

bool setCurrentView(AcDbDatabase* database, const View& view) {
  // Written as !(height > 0) so that NaN is refused along with zero and negative heights;
  // infinities fail the isfinite tests.
  if (!(view.height > 0) || !std::isfinite(view.height) || !std::isfinite(view.center.x) ||
      !std::isfinite(view.center.y))
    return false;
  auto& state = ObjectAccess::state(database);
  if (state.tilemode) {
    state.modelView = view;
  } else if (auto* viewport = activeViewport(database)) {
    bool changed = changeQuietly(viewport, [&](AcDbViewport* v) {
      AcGePoint3d target = v->viewTarget();
      v->setViewCenter(AcGePoint2d(view.center.x - target.x, view.center.y - target.y));
      v->setViewHeight(view.height);
    });
    // The viewport was open elsewhere and nothing changed, so no notification goes out.
    if (!changed) return false;
  } else {
    paperViewOf(database) = view;
  }
  notifyViewChanged();
  return true;
}

AcDbObjectId activeViewportId(const AcDbDatabase* database) {
  AcDbViewport* viewport = activeViewport(database);
  return viewport != nullptr ? viewport->objectId() : AcDbObjectId::kNull;
}

int currentViewportNumber(const AcDbDatabase* database) {
  if (database->tilemode()) return 2;
  auto* viewport = activeViewport(database);
  return viewport != nullptr ? viewport->number() : 1;
}

AcDbObjectId currentLayoutId(const AcDbDatabase* database) {
  const auto& state = ObjectAccess::state(database);
  if (!state.tilemode) return state.currentLayout;
  // The state's currentLayout names a paper layout even in the model tab, so the model layout has
  // to be reached through its block.
  auto* model = resident<AcDbBlockTableRecord>(state.modelSpace);
  return model != nullptr ? model->getLayoutId() : AcDbObjectId::kNull;
}

std::wstring currentLayoutName(const AcDbDatabase* database) {
  auto* layout = resident<AcDbLayout>(currentLayoutId(database));
  return layout != nullptr ? layout->layoutName() : L"";
}

// Reads the state directly instead of calling currentLayoutId, because setModel leaves
// currentLayout untouched and the last sheet must still be found in the model tab.
AcDbObjectId currentLayoutBlockId(const AcDbDatabase* database) {
  auto* layout = resident<AcDbLayout>(ObjectAccess::state(database).currentLayout);
  return layout != nullptr ? layout->getBlockTableRecordId() : AcDbObjectId::kNull;
}

namespace {

// Gives a null id for a missing or erased entry, and also for a layout of model type, which
// setLayout must not select as a sheet.
AcDbObjectId findPaperLayout(AcDbDatabase* database, const std::wstring& name) {
  auto* layouts = resident<AcDbDictionary>(database->layoutDictionaryId());
  AcDbObjectId id;
  if (layouts == nullptr || layouts->getAt(name.c_str(), id) != Acad::eOk || id.isErased()) return {};
  auto* layout = resident<AcDbLayout>(id);
  return layout != nullptr && !layout->modelType() ? id : AcDbObjectId::kNull;
}

// Builds block, layout and sheet viewport in that order, because each step needs the id or the
// open object of the one before. The block stays open for write until the end, as it takes the
// layout id and the viewport later.
Acad::ErrorStatus createPaperLayout(AcDbDatabase* database, const std::wstring& name, AcDbObjectId& layoutId) {
  AcDbBlockTable* blocks = nullptr;
  Acad::ErrorStatus status = database->getBlockTable(blocks, AcDb::kForWrite);
  if (status != Acad::eOk) return status;
  std::wstring blockName;
  // Takes the lowest free number: with *Paper_Space0 and *Paper_Space1 present, the new block is
  // *Paper_Space2.
  for (int n = 0;; ++n) {
    blockName = L"*Paper_Space" + std::to_wstring(n);
    if (!blocks->has(blockName.c_str())) break;
  }
  auto* block = new AcDbBlockTableRecord();
  block->setName(blockName.c_str());
  status = blocks->add(block);
  blocks->close();
  if (status != Acad::eOk) {
    // A block the table refused still belongs to this function and is deleted; once added it may
    // only be closed. The layout and the viewport below follow the same rule.
    delete block;
    return status;
  }
  AcDbDictionary* layouts = nullptr;
  status = database->getLayoutDictionary(layouts, AcDb::kForWrite);
  if (status != Acad::eOk) {
    block->close();
    return status;
  }
  // Counted before the new entry goes in, so the layout lands after the existing tabs: two entries
  // give it tab order 2.
  int tabs = static_cast<int>(layouts->numEntries());
  auto* layout = new AcDbLayout();
  layout->setLayoutName(name.c_str());
  layout->setTabOrder(tabs);
  layout->setBlockTableRecordId(block->objectId());
  status = layouts->setAt(name.c_str(), layout, layoutId);
  layouts->close();
  if (status != Acad::eOk) {
    delete layout;
    block->close();
    return status;
  }
  // Completes the two-way link; the id exists only after setAt has succeeded.
  block->setLayoutId(layoutId);
  double width = 297, height = 210;
  layout->getPlotPaperSize(width, height);
  layout->close();
  auto* sheet = new AcDbViewport();
  sheet->setDatabaseDefaults(database);
  sheet->setCenterPoint(AcGePoint3d(width / 2, height / 2, 0));
  sheet->setWidth(width);
  sheet->setHeight(height);
  sheet->setViewCenter(AcGePoint2d(width / 2, height / 2));
  // View height equals the viewport's own height, so the sheet is shown at one to one.
  sheet->setViewHeight(height);
  status = block->appendAcDbEntity(sheet);
  if (status != Acad::eOk) delete sheet;
  else sheet->close();
  block->close();
  return status;
}

}  // namespace

Acad::ErrorStatus setLayout(AcDbDatabase* database, const std::wstring& name, bool create) {
  // The model tab is matched whatever the case of the name, and before the create flag matters, so
  // no paper layout can be created under that name here.
  if (upper(name) == L"MODEL") return setModel(database);
  AcDbObjectId layoutId = findPaperLayout(database, name);
  if (layoutId.isNull()) {
    if (!create) return Acad::eKeyNotFound;
    Acad::ErrorStatus status = createPaperLayout(database, name, layoutId);
    if (status != Acad::eOk) return status;
  }
  auto& state = ObjectAccess::state(database);
  state.tilemode = false;
  state.currentLayout = layoutId;
  // The active viewport belongs to the layout being left. Selecting the layout that is already
  // current also returns to paper space.
  state.activeViewport = AcDbObjectId::kNull;
  notifyViewChanged();
  return Acad::eOk;
}

Acad::ErrorStatus setModel(AcDbDatabase* database) {
  auto& state = ObjectAccess::state(database);
  state.tilemode = true;
  state.activeViewport = AcDbObjectId::kNull;
  notifyViewChanged();
  return Acad::eOk;
}

Acad::ErrorStatus setModelSpaceViewport(AcDbDatabase* database, AcDbObjectId viewportId) {
  auto& state = ObjectAccess::state(database);
  if (state.tilemode) return Acad::eNotApplicable;
  auto* block = resident<AcDbBlockTableRecord>(currentLayoutBlockId(database));
  if (block == nullptr) return Acad::eNotApplicable;
  for (AcDbObjectId id : block->entityIds()) {
    auto* viewport = resident<AcDbViewport>(id);
    // Number 1 stands for paper space itself, so only higher numbers count as floating viewports.
    if (viewport == nullptr || viewport->isErased() || viewport->number() <= 1) continue;
    if (!viewportId.isNull() && id != viewportId) continue;
    state.activeViewport = id;
    notifyViewChanged();
    return Acad::eOk;
  }
  // Reached when nothing matched; the viewport active before stays active.
  return Acad::eNotApplicable;
}

Acad::ErrorStatus setPaperSpace(AcDbDatabase* database) {
  auto& state = ObjectAccess::state(database);
  if (state.tilemode) return Acad::eNotApplicable;
  state.activeViewport = AcDbObjectId::kNull;
  notifyViewChanged();
  return Acad::eOk;
}

Acad::ErrorStatus addFloatingViewport(AcDbDatabase* database, const AcGePoint2d& corner1, const AcGePoint2d& corner2,
                                      AcDbObjectId& viewportId) {
  viewportId = AcDbObjectId::kNull;
  if (database->tilemode()) return Acad::eNotApplicable;
  double width = std::fabs(corner2.x - corner1.x), height = std::fabs(corner2.y - corner1.y);
  // Corners may come in any order, but a rectangle without area is refused, which also keeps the
  // division by width below valid.
  if (!(width > 0) || !(height > 0)) return Acad::eInvalidInput;
  AcDbBlockTableRecord* block = nullptr;
  Acad::ErrorStatus status = acdbOpenObject(block, currentLayoutBlockId(database), AcDb::kForWrite);
  if (status != Acad::eOk) return status;
  // The model extents fitted into the viewport; the limits while there are none.
  AcDbExtents extents = modelExtents(database);
  AcGePoint2d low(database->limmin()), high(database->limmax());
  if (!extents.isEmpty()) {
    low = AcGePoint2d(extents.minPoint().x, extents.minPoint().y);
    high = AcGePoint2d(extents.maxPoint().x, extents.maxPoint().y);
  }
  // Takes the larger of the height needed and the height implied by the width. For a 200 by 100
  // viewport and a model 400 by 100, that is max(100, 400 * 100 / 200) = 200, so the full width
  // fits.
  double viewHeight = std::max(high.y - low.y, (high.x - low.x) * height / width);
  // A model that is a single point has no size in either direction and would give a view height of
  // zero.
  if (!(viewHeight > 0)) viewHeight = 1;
  auto* viewport = new AcDbViewport();
  viewport->setDatabaseDefaults(database);
  viewport->setCenterPoint(AcGePoint3d((corner1.x + corner2.x) / 2, (corner1.y + corner2.y) / 2, 0));
  viewport->setWidth(width);
  viewport->setHeight(height);
  viewport->setViewCenter(AcGePoint2d((low.x + high.x) / 2, (low.y + high.y) / 2));
  viewport->setViewHeight(viewHeight);
  // The new viewport is only added: it does not become active, which takes a call to
  // setModelSpaceViewport with this id.
  status = block->appendAcDbEntity(viewportId, viewport);
  if (status != Acad::eOk) delete viewport;
  else viewport->close();
  block->close();
  return status;
}

}  // namespace arx_host
