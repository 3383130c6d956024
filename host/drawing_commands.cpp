// LINE, SOLID, LAYER, CHPROP, VPLAYER, IMAGECLIP, IMAGESHOW, DRAWORDER, U and UNDO.
#include "arguments.h"
#include "aced.h"
#include "arx/host_undo.h"
#include "arx/host_views.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "imgdef.h"
#include "imgent.h"
#include "shell.h"
#include "sorttab.h"

#include <cmath>
#include <cwctype>
#include <optional>

namespace host {

namespace {

// Works on a copy, so the handlers can compare keywords in any case and still show names in their
// messages as they were typed.
std::wstring upperWord(std::wstring word) {
  for (wchar_t& c : word) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return word;
}

bool isLastWord(const std::wstring& word) {
  std::wstring w = upperWord(word);
  return w == L"LAST" || w == L"L";
}

// The last entity appended to the current space that is not erased and
// passes `wanted`; a layout's own paper-space viewport is never one.
template <class Wanted>
AcDbObjectId lastEntity(AcDbDatabase* database, Wanted wanted) {
  // Walks the ids from the newest back and stops at the first match. An erased entity fails to
  // open and is skipped. The id stays null when the space cannot be opened or nothing matches, so
  // callers need a single isNull test.
  AcDbBlockTableRecord* block = nullptr;
  AcDbObjectId found;
  if (acdbOpenObject(block, database->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return found;
  const auto& ids = block->entityIds();
  for (auto id = ids.rbegin(); id != ids.rend() && found.isNull(); ++id) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, *id, AcDb::kForRead) != Acad::eOk) continue;
    // The cast gives null for anything but a viewport, which lets other entities straight through
    // to `wanted`. Viewport number 1 is the layout's own and is passed over; without this test,
    // LAST in an otherwise empty layout would pick it.
    auto* viewport = AcDbViewport::cast(entity);
    if ((viewport == nullptr || viewport->number() != 1) && wanted(entity)) found = *id;
    entity->close();
  }
  block->close();
  return found;
}

AcDbObjectId lastEntity(AcDbDatabase* database) {
  return lastEntity(database, [](AcDbEntity*) { return true; });
}

AcDbObjectId lastImage(AcDbDatabase* database) {
  // isKindOf also accepts classes derived from the raster image, which a comparison of the exact
  // class would miss.
  return lastEntity(database, [](AcDbEntity* e) { return e->isKindOf(AcDbRasterImage::desc()); });
}

// Why an entity cannot be opened for write, as the user reads it.
std::wstring writeRefusal(const wchar_t* command, Acad::ErrorStatus status) {
  // Only the locked layer gets words of its own, since the user can unlock it; any other status is
  // shown by its number.
  if (status == Acad::eOnLockedLayer) return std::wstring(command) + L": the entity is on a locked layer.";
  return std::wstring(command) + L": the entity cannot be changed (error " + std::to_wstring(status) + L").";
}

// Appends a new entity to the current space on the current layer.
bool appendToSpace(AcDbDatabase* database, AcDbEntity* entity) {
  // This function takes over the entity in every case, so callers pass a fresh `new` and never
  // touch it again. The defaults are set before the append, so the entity enters the drawing
  // already on the current layer.
  entity->setDatabaseDefaults(database);
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, database->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    delete entity;
    return false;
  }
  if (space->appendAcDbEntity(entity) != Acad::eOk) {
    space->close();
    // Until the append succeeds the database does not own the entity, so it has to be deleted
    // here. Afterwards the database owns it, and it must be closed, not deleted.
    delete entity;
    return false;
  }
  space->close();
  entity->close();
  return true;
}

AcGePoint3d at(const AcGePoint2d& p) { return AcGePoint3d(p.x, p.y, 0); }

// LINE x1,y1 x2,y2
void line(const Invocation& invocation) {
  BuiltinCommand command(L"LINE", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"LINE: no drawing is open.");
  const auto& w = invocation.words;
  // The word count is tested before w[1] and w[2] are read. A wrong count gives an empty optional,
  // so the one test below covers both missing and malformed points.
  auto from = w.size() == 3 ? parsePoint(w[1]) : std::nullopt;
  auto to = w.size() == 3 ? parsePoint(w[2]) : std::nullopt;
  if (!from || !to) return command.cancel(L"LINE: expected two points x1,y1 x2,y2.");
  if (!appendToSpace(database, new AcDbLine(at(*from), at(*to))))
    return command.fail(L"LINE: the line cannot be added to the drawing.");
  command.ended();
}

// SOLID x1,y1 x2,y2 x3,y3 [x4,y4]
void solid(const Invocation& invocation) {
  BuiltinCommand command(L"SOLID", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"SOLID: no drawing is open.");
  const auto& w = invocation.words;
  std::vector<AcGePoint2d> points;
  // Words that are not points are dropped here and noticed by the count below: for "0,0 1,0 x 1,1"
  // there are 5 words but 3 points, and 3 is not 5 - 1, so the command is cancelled instead of
  // drawing a triangle.
  for (std::size_t i = 1; i < w.size(); ++i)
    if (auto p = parsePoint(w[i])) points.push_back(*p);
  if ((w.size() != 4 && w.size() != 5) || points.size() != w.size() - 1)
    return command.cancel(L"SOLID: expected three or four points x,y.");
  // The count is 3 or 4 by now, and the points go to the constructor in the order typed.
  auto* entity = points.size() == 3 ? new AcDbSolid(at(points[0]), at(points[1]), at(points[2]))
                                    : new AcDbSolid(at(points[0]), at(points[1]), at(points[2]), at(points[3]));
  if (!appendToSpace(database, entity)) return command.fail(L"SOLID: the solid cannot be added to the drawing.");
  command.ended();
}

// "r,g,b", each 0 to 255.
bool parseColour(const std::wstring& word, Adesk::UInt8 (&rgb)[3]) {
  // For "255,128,0" the commas are found at 3 and 7, so the parts start at 0, 4 and 8. `rgb` may
  // be partly overwritten when a later part is refused, so callers must not use it after false.
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t comma = word.find(L',', start);
    // The first two numbers must be followed by a comma and the third must not, so both "1,2" and
    // "1,2,3,4" are refused.
    if ((i < 2) != (comma != std::wstring::npos)) return false;
    auto value = parseInteger(word.substr(start, i < 2 ? comma - start : std::wstring::npos));
    if (!value || *value < 0 || *value > 255) return false;
    rgb[i] = static_cast<Adesk::UInt8>(*value);
    start = comma + 1;
  }
  return true;
}

// A layer name the program accepts: not empty, none of <>/\":;?*|=' and no
// blank at either end.
bool validLayerName(const std::wstring& name) {
  // The test for an empty name comes first because front() and back() need at least one character.
  if (name.empty() || name.size() > 255 || std::iswspace(static_cast<wint_t>(name.front())) ||
      std::iswspace(static_cast<wint_t>(name.back())))
    return false;
  return name.find_first_of(L"<>/\\\":;?*|='") == std::wstring::npos;
}

AcDbObjectId layerNamed(AcDbDatabase* database, const std::wstring& name) {
  AcDbLayerTable* layers = nullptr;
  AcDbObjectId id;
  // A null id stands both for a table that cannot be opened and for a name that is not in it;
  // callers report either as a missing layer.
  if (database->getSymbolTable(layers, AcDb::kForRead) != Acad::eOk) return id;
  layers->getAt(name.c_str(), id);
  layers->close();
  return id;
}

// LAYER NEW name r,g,b | SET name | OFF|ON|FREEZE|THAW|LOCK|UNLOCK name
void layer(const Invocation& invocation) {
  BuiltinCommand command(L"LAYER", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"LAYER: no drawing is open.");
  const auto& w = invocation.words;
  const std::wstring usage =
      L"LAYER: expected NEW name r,g,b, SET name, or OFF, ON, FREEZE, THAW, LOCK or UNLOCK and a layer name.";
  // Every form has at least an action and a name, so w[1] and w[2] can be read from here on.
  if (w.size() < 3) return command.cancel(usage);
  const std::wstring action = upperWord(w[1]);
  if (action == L"NEW") {
    Adesk::UInt8 rgb[3] = {255, 255, 255};
    if (w.size() != 4 || !parseColour(w[3], rgb)) return command.cancel(usage);
    if (!validLayerName(w[2])) return command.cancel(L"LAYER: " + w[2] + L" is not a layer name.");
    AcDbLayerTable* layers = nullptr;
    if (database->getSymbolTable(layers, AcDb::kForWrite) != Acad::eOk)
      return command.fail(L"LAYER: the layer table cannot be opened.");
    // The name is looked up before a record is made, so this way out has only the table to close.
    // The table is open for write from here, and each path must close it before it returns.
    if (layers->has(w[2].c_str())) {
      layers->close();
      return command.cancel(L"LAYER: layer " + w[2] + L" already exists.");
    }
    auto* record = new AcDbLayerTableRecord();
    record->setName(w[2].c_str());
    record->setColorRgb(rgb[0], rgb[1], rgb[2]);
    // The table owns the record only if add succeeds: then it is closed, otherwise deleted. The
    // status is kept so that the table can be closed first in both cases.
    Acad::ErrorStatus status = layers->add(record);
    layers->close();
    if (status != Acad::eOk) {
      delete record;
      return command.fail(L"LAYER: layer " + w[2] + L" cannot be added.");
    }
    record->close();
    Shell::say(L"Layer " + w[2] + L" created.");
    return command.ended();
  }
  if (w.size() != 3) return command.cancel(usage);
  // The actions below share this lookup, so the layer must exist before the action word itself is
  // checked.
  AcDbObjectId id = layerNamed(database, w[2]);
  if (id.isNull()) return command.cancel(L"LAYER: no layer " + w[2] + L".");
  if (action == L"SET") {
    AcDbLayerTableRecord* record = nullptr;
    // If the record cannot be opened, `frozen` stays false and setClayer has the last word. The
    // record is closed before setClayer is called, so it is not still held open during the change.
    bool frozen = acdbOpenObject(record, id, AcDb::kForRead) == Acad::eOk && record->isFrozen();
    if (record != nullptr) record->close();
    if (frozen) return command.fail(L"LAYER: a frozen layer cannot be made current.");
    if (database->setClayer(id) != Acad::eOk) return command.fail(L"LAYER: " + w[2] + L" cannot be made current.");
    return command.ended();
  }
  // Unknown actions are turned away before the layer is opened for write, so the tests further
  // down need no final else.
  if (action != L"OFF" && action != L"ON" && action != L"FREEZE" && action != L"THAW" && action != L"LOCK" &&
      action != L"UNLOCK")
    return command.cancel(usage);
  AcDbLayerTableRecord* record = nullptr;
  if (acdbOpenObject(record, id, AcDb::kForWrite) != Acad::eOk)
    return command.fail(L"LAYER: layer " + w[2] + L" cannot be changed.");
  // Only setIsFrozen reports a status here; for the other actions it stays eOk. The record is
  // closed before the status is looked at, so a refusal leaves nothing open.
  Acad::ErrorStatus status = Acad::eOk;
  if (action == L"OFF" || action == L"ON") record->setIsOff(action == L"OFF");
  if (action == L"FREEZE" || action == L"THAW") status = record->setIsFrozen(action == L"FREEZE");
  if (action == L"LOCK" || action == L"UNLOCK") record->setIsLocked(action == L"LOCK");
  record->close();
  if (status != Acad::eOk) return command.fail(L"LAYER: the current layer cannot be frozen.");
  command.ended();
}

// CHPROP LAST LAYER name | CHPROP LAST VISIBILITY VISIBLE|INVISIBLE
void chprop(const Invocation& invocation) {
  BuiltinCommand command(L"CHPROP", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"CHPROP: no drawing is open.");
  const auto& w = invocation.words;
  // Both words stay empty unless there are exactly four words, which keeps w[2] and w[3] from
  // being read out of range.
  const std::wstring property = w.size() == 4 ? upperWord(w[2]) : L"";
  const std::wstring value = w.size() == 4 ? upperWord(w[3]) : L"";
  if (w.size() != 4 || !isLastWord(w[1]) ||
      (property != L"LAYER" &&
       (property != L"VISIBILITY" || (value != L"VISIBLE" && value != L"INVISIBLE"))))
    return command.cancel(L"CHPROP: expected LAST and LAYER name, or LAST and VISIBILITY VISIBLE or INVISIBLE.");
  AcDbObjectId layerId;
  if (property == L"LAYER") {
    // The name is looked up as typed, not from the capitalised `value`. This happens before the
    // entity is opened, so an unknown layer cancels the command with nothing touched.
    layerId = layerNamed(database, w[3]);
    if (layerId.isNull()) return command.cancel(L"CHPROP: no layer " + w[3] + L".");
  }
  AcDbObjectId last = lastEntity(database);
  if (last.isNull()) return command.cancel(L"CHPROP: nothing found.");
  AcDbEntity* entity = nullptr;
  // Opening for write is where an entity on a locked layer is refused; writeRefusal turns that
  // status into the message.
  Acad::ErrorStatus status = acdbOpenObject(entity, last, AcDb::kForWrite);
  if (status != Acad::eOk) return command.fail(writeRefusal(L"CHPROP", status));
  status = property == L"LAYER" ? entity->setLayer(layerId)
                                : entity->setVisibility(value == L"VISIBLE" ? AcDb::kVisible : AcDb::kInvisible);
  // Closed before the status is tested, so success and refusal both leave the entity closed.
  entity->close();
  if (status != Acad::eOk) return command.fail(L"CHPROP: the entity cannot be changed so.");
  Shell::say(L"1 found.");
  command.ended();
}

// VPLAYER FREEZE|THAW name: in the floating viewport entered with MSPACE.
void vplayer(const Invocation& invocation) {
  BuiltinCommand command(L"VPLAYER", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"VPLAYER: no drawing is open.");
  const auto& w = invocation.words;
  // A wrong number of words leaves the action empty, and the next test then answers it with the
  // usage message.
  const std::wstring action = w.size() == 3 ? upperWord(w[1]) : L"";
  if (action != L"FREEZE" && action != L"THAW") return command.cancel(L"VPLAYER: expected FREEZE or THAW and a layer name.");
  AcDbObjectId viewport = arx_host::activeViewportId(database);
  if (viewport.isNull()) return command.cancel(L"VPLAYER: no floating viewport is active (use MSPACE).");
  AcDbObjectId layerId = layerNamed(database, w[2]);
  if (layerId.isNull()) return command.cancel(L"VPLAYER: no layer " + w[2] + L".");
  AcDbObjectIdArray layers;
  layers.append(layerId);
  // The change applies to the layer in this one viewport; the layer's own frozen state, which
  // LAYER FREEZE sets, is left alone.
  Acad::ErrorStatus status = acedVPLayer(viewport, layers, action == L"FREEZE" ? AcDb::kFreeze : AcDb::kThaw);
  if (status != Acad::eOk) return command.fail(L"VPLAYER: the viewport cannot be changed (error " + std::to_wstring(status) + L").");
  command.ended();
}

// A drawing point in the image's pixel coordinates (pixel centres at integers).
bool toImagePixels(const AcDbRasterImage* image, double width, double height, AcGePoint2d point, AcGePoint2d& out) {
  AcGePoint3d origin;
  AcGeVector3d u, v;
  image->getOrientation(origin, u, v);
  // Solves point = origin + fu * u + fv * v in the drawing plane by Cramer's rule; z is ignored.
  // With origin (10,20), u (4,0), v (0,2), 400 by 200 pixels and point (12,21), det is 8, fu and
  // fv are 0.5, and the result is (199.5, 99.5). The origin itself gives (-0.5, -0.5).
  double det = u.x * v.y - u.y * v.x;
  // The determinant vanishes when u and v are parallel or one has no length in plan; the point
  // then has no single place in the image. A tiny determinant can still overflow the division,
  // which the isfinite test below catches.
  if (std::fabs(det) < 1e-300) return false;
  double dx = point.x - origin.x, dy = point.y - origin.y;
  double fu = (dx * v.y - dy * v.x) / det, fv = (u.x * dy - u.y * dx) / det;
  out = AcGePoint2d(fu * width - 0.5, fv * height - 0.5);
  return std::isfinite(out.x) && std::isfinite(out.y);
}

// IMAGECLIP LAST x1,y1 x2,y2 | LAST POLY x1,y1 x2,y2 x3,y3 ... | LAST OFF|ON|DELETE
void imageClip(const Invocation& invocation) {
  BuiltinCommand command(L"IMAGECLIP", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"IMAGECLIP: no drawing is open.");
  const auto& w = invocation.words;
  const std::wstring usage =
      L"IMAGECLIP: expected LAST and two corners x1,y1 x2,y2, POLY and three or more points, or OFF, ON or DELETE.";
  if (w.size() < 3 || !isLastWord(w[1])) return command.cancel(usage);
  const std::wstring mode = upperWord(w[2]);
  std::vector<AcGePoint2d> points;
  // In the rectangle form no keyword follows LAST, so `mode` then holds the first corner. That is
  // why the points are read from word 2 there, but from word 3 after POLY.
  bool polygon = mode == L"POLY";
  bool switching = mode == L"OFF" || mode == L"ON" || mode == L"DELETE";
  if (switching && w.size() != 3) return command.cancel(usage);
  if (!switching) {
    for (std::size_t i = polygon ? 3 : 2; i < w.size(); ++i) {
      auto point = parsePoint(w[i]);
      if (!point) return command.cancel(usage);
      points.push_back(*point);
    }
    // A polygon needs three points or more, a rectangle exactly two.
    if (polygon ? points.size() < 3 : points.size() != 2) return command.cancel(usage);
  }
  // Looks for the last image, not the last entity, so a line drawn after the image does not get in
  // the way. All words have been checked by now, so a typing error never opens the image.
  AcDbObjectId last = lastImage(database);
  if (last.isNull()) return command.cancel(L"IMAGECLIP: there is no image.");
  AcDbRasterImage* image = nullptr;
  Acad::ErrorStatus status = acdbOpenObject(image, last, AcDb::kForWrite);
  if (status != Acad::eOk) return command.fail(writeRefusal(L"IMAGECLIP", status));
  if (mode == L"OFF" || mode == L"ON") {
    bool on = mode == L"ON";
    // Only ON needs a boundary; OFF is accepted without one and changes nothing but the display
    // option.
    if (on && image->clipBoundaryType() == AcDbRasterImage::kInvalid) {
      image->close();
      return command.cancel(L"IMAGECLIP: the image has no clip boundary.");
    }
    // The boundary itself stays stored, so ON can bring back the clip that OFF switched off.
    image->setDisplayOpt(AcDbRasterImage::kClip, on);
    image->close();
    return command.ended();
  }
  if (mode == L"DELETE") {
    // DELETE drops the boundary as well as the option, so a later ON is refused until a new one is
    // given.
    image->setClipBoundary(AcDbRasterImage::kInvalid, AcGePoint2dArray());
    image->setDisplayOpt(AcDbRasterImage::kClip, false);
    image->close();
    return command.ended();
  }
  // The size stays zero if the definition cannot be opened, and the loop below then fails the
  // command with its message about the size.
  AcGeVector2d size(0, 0);
  AcDbRasterImageDef* definition = nullptr;
  if (acdbOpenObject(definition, image->imageDefId(), AcDb::kForRead) == Acad::eOk) {
    size = definition->size();
    definition->close();
  }
  // The boundary, in the image's pixels; the whole image is (-0.5, -0.5) to (w - 0.5, h - 0.5).
  const double left = -0.5, bottom = -0.5, right = size.x - 0.5, top = size.y - 0.5;
  AcGePoint2dArray boundary;
  // The points are converted one by one into the image's own axes. On a rotated image the two
  // corners therefore span a rectangle along its rows and columns, not along the drawing's x and
  // y.
  for (const AcGePoint2d& point : points) {
    AcGePoint2d pixel;
    if (!(size.x > 0) || !toImagePixels(image, size.x, size.y, point, pixel)) {
      image->close();
      return command.fail(L"IMAGECLIP: the image's size is not known.");
    }
    boundary.append(pixel);
  }
  // A point typed exactly on the image's edge can land a rounding error outside it after the
  // conversion. The slack lets it pass: for 400 pixels the right edge is 399.5, and 399.5000000001
  // is still accepted.
  constexpr double kSlack = 1e-9;
  AcDbRasterImage::ClipBoundaryType type = polygon ? AcDbRasterImage::kPoly : AcDbRasterImage::kRect;
  if (polygon) {
    // A polygon is refused, not trimmed, if one vertex lies outside. Testing the vertices is
    // enough: the image is a rectangle in pixel coordinates, so edges between points inside it
    // stay inside.
    for (int i = 0; i < boundary.length(); ++i)
      if (boundary[i].x < left - kSlack || boundary[i].x > right + kSlack || boundary[i].y < bottom - kSlack ||
          boundary[i].y > top + kSlack) {
        image->close();
        return command.cancel(L"IMAGECLIP: the boundary must lie inside the image.");
      }
  } else {
    // The rectangle is kept to the part that lies on the image.
    double x0 = std::max(left, std::min(boundary[0].x, boundary[1].x));
    // min and max sort the corners, so they may be typed in either order. In a 400 by 200 image,
    // pixel corners (500,50) and (100,-20) give x from 100 to 399.5 and y from -0.5 to 50.
    double x1 = std::min(right, std::max(boundary[0].x, boundary[1].x));
    double y0 = std::max(bottom, std::min(boundary[0].y, boundary[1].y));
    double y1 = std::min(top, std::max(boundary[0].y, boundary[1].y));
    // A rectangle wholly beside the image comes out reversed, such as x0 = 450 and x1 = 399.5, and
    // is caught here together with one of no width or height. Written as negations, the tests also
    // reject values that are not numbers.
    if (!(x1 > x0) || !(y1 > y0)) {
      image->close();
      return command.cancel(L"IMAGECLIP: the rectangle does not cover any of the image.");
    }
    // The typed corners are replaced by the trimmed ones, lower left first; kRect takes just these
    // two.
    boundary.removeAll();
    boundary.append(AcGePoint2d(x0, y0));
    boundary.append(AcGePoint2d(x1, y1));
  }
  status = image->setClipBoundary(type, boundary);
  // Clipping is switched on only once the boundary has been accepted; after a refusal the display
  // option stays as it was.
  if (status == Acad::eOk) image->setDisplayOpt(AcDbRasterImage::kClip, true);
  image->close();
  if (status != Acad::eOk) return command.cancel(L"IMAGECLIP: the boundary encloses no area.");
  command.ended();
}

// IMAGESHOW LAST ON|OFF
void imageShow(const Invocation& invocation) {
  BuiltinCommand command(L"IMAGESHOW", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"IMAGESHOW: no drawing is open.");
  const auto& w = invocation.words;
  const std::wstring mode = w.size() == 3 ? upperWord(w[2]) : L"";
  // The count is tested first, so w[1] is read only when it exists.
  if (w.size() != 3 || !isLastWord(w[1]) || (mode != L"ON" && mode != L"OFF"))
    return command.cancel(L"IMAGESHOW: expected LAST and ON or OFF.");
  AcDbObjectId last = lastImage(database);
  if (last.isNull()) return command.cancel(L"IMAGESHOW: there is no image.");
  AcDbRasterImage* image = nullptr;
  Acad::ErrorStatus status = acdbOpenObject(image, last, AcDb::kForWrite);
  if (status != Acad::eOk) return command.fail(writeRefusal(L"IMAGESHOW", status));
  // Changes only the show option; the clip option and the boundary set by IMAGECLIP are kept.
  image->setDisplayOpt(AcDbRasterImage::kShow, mode == L"ON");
  image->close();
  command.ended();
}

// DRAWORDER LAST FRONT|BACK
void drawOrder(const Invocation& invocation) {
  BuiltinCommand command(L"DRAWORDER", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"DRAWORDER: no drawing is open.");
  const auto& w = invocation.words;
  const std::wstring where = w.size() == 3 ? upperWord(w[2]) : L"";
  if (w.size() != 3 || !isLastWord(w[1]) || (where != L"FRONT" && where != L"BACK"))
    return command.cancel(L"DRAWORDER: expected LAST and FRONT or BACK.");
  AcDbObjectId last = lastEntity(database);
  if (last.isNull()) return command.cancel(L"DRAWORDER: nothing found.");
  AcDbBlockTableRecord* block = nullptr;
  // The space is opened for write because the next call may have to create its sort table, as its
  // last argument asks.
  if (acdbOpenObject(block, database->currentSpaceId(), AcDb::kForWrite) != Acad::eOk)
    return command.fail(L"DRAWORDER: the space cannot be opened.");
  AcDbSortentsTable* table = nullptr;
  Acad::ErrorStatus status = block->getSortentsTable(table, AcDb::kForWrite, true);
  // The table was opened by the call above on its own account, so the block can be closed here,
  // but the table needs its own close further down.
  block->close();
  if (status != Acad::eOk) return command.fail(L"DRAWORDER: the draw order cannot be changed.");
  AcDbObjectIdArray moved;
  moved.append(last);
  // The table moves whole lists of ids, hence the array with a single entry. Its status is kept
  // until the table has been closed.
  status = where == L"FRONT" ? table->moveToTop(moved) : table->moveToBottom(moved);
  table->close();
  if (status != Acad::eOk) return command.fail(L"DRAWORDER: the draw order cannot be changed.");
  Shell::say(L"1 found.");
  command.ended();
}

// The shared end of U and UNDO: it works on the caller's command and finishes it on every path, so
// callers must not call ended() again.
void undoGroups(BuiltinCommand& command, const wchar_t* name, int count) {
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(std::wstring(name) + L": no drawing is open.");
  std::vector<std::wstring> undone = arx_host::undoLastGroups(database, count);
  // Only an empty result counts as nothing to undo. If UNDO 5 gets three groups back, the three
  // are listed and the command ends normally.
  if (undone.empty()) return command.cancel(std::wstring(name) + L": everything has been undone.");
  for (const std::wstring& group : undone) Shell::say(L"Undone: " + group + L".");
  command.ended();
}

// U: undoes the last command.
void undoOne(const Invocation& invocation) {
  BuiltinCommand command(L"U", true);
  if (invocation.words.size() != 1) return command.cancel(L"U takes no arguments.");
  undoGroups(command, L"U", 1);
}

// UNDO n: undoes the last n commands.
void undoMany(const Invocation& invocation) {
  BuiltinCommand command(L"UNDO", true);
  // Without exactly one argument the optional stays empty and falls into the usage message, as
  // text that is not a number does.
  auto count = invocation.words.size() == 2 ? parseInteger(invocation.words[1]) : std::nullopt;
  // The upper limit also guarantees that the cast to int below loses nothing.
  if (!count || *count < 1 || *count > 32767) return command.cancel(L"UNDO: expected a number of commands, 1 or more.");
  undoGroups(command, L"UNDO", static_cast<int>(*count));
}

}  // namespace

// The keys are in capitals and must match the form in which the map is searched. An entry already
// present under the same name is replaced.
void addDrawingCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands) {
  commands[L"LINE"] = line;
  commands[L"SOLID"] = solid;
  commands[L"LAYER"] = layer;
  commands[L"CHPROP"] = chprop;
  commands[L"VPLAYER"] = vplayer;
  commands[L"IMAGECLIP"] = imageClip;
  commands[L"IMAGESHOW"] = imageShow;
  commands[L"DRAWORDER"] = drawOrder;
  commands[L"U"] = undoOne;
  commands[L"UNDO"] = undoMany;
}

}  // namespace host
