// -IMAGEATTACH, IMAGEADJUST, IMAGEFRAME, ERASE, and MOVE, ROTATE and SCALE of the last image.
#include "arguments.h"
#include "dbmain.h"
#include "dbdict.h"
#include "rxdlinkr.h"
#include "imgent.h"
#include "imgdef.h"
#include "imgvars.h"
#include "rxdict.h"
#include "dbsymtb.h"
#include "dbents.h"
#include "shell.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace host {

namespace {

// The last entity of the current space that passes `wanted`, not erased.
template <class Wanted>
AcDbObjectId lastEntity(AcDbDatabase* database, Wanted wanted) {
  // The iterator starts at the end of the block and steps backwards past erased entities, so the
  // first match is the last one in block order. An entity that cannot be opened is passed over.
  // The id stays null when the space cannot be opened or nothing matches, which callers test
  // before they open it.
  AcDbBlockTableRecord* block = nullptr;
  AcDbObjectId found;
  if (acdbOpenObject(block, database->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return found;
  AcDbBlockTableRecordIterator* iterator = nullptr;
  block->newIterator(iterator, false, true);
  for (; !iterator->done(); iterator->step(false, true)) {
    AcDbEntity* entity = nullptr;
    if (iterator->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
    bool match = wanted(entity);
    // The id is read while the entity is open, and the entity is closed before the id is returned:
    // callers reopen it for write, which would fail while it was still open here.
    AcDbObjectId id = entity->objectId();
    entity->close();
    if (match) {
      found = id;
      break;
    }
  }
  delete iterator;
  block->close();
  return found;
}

// Drops the folders and the last extension: C:\img\plan.v2.png gives plan.v2. A dot in first place
// starts no extension, so .png stays .png.
std::wstring definitionName(const std::wstring& path) {
  std::size_t cut = path.find_last_of(L"/\\");
  std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  std::size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

// The stages depend on each other: read the words, make sure of the raster module, register and
// load the definition, append an image that refers to it, and last link the two. Each early exit
// first closes or frees what is still open, then reports through command.
void imageAttach(const Invocation& invocation) {
  BuiltinCommand command(L"-IMAGEATTACH", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"-IMAGEATTACH: no drawing is open.");
  // path [x,y] [scale]: the optional trailing words are read from the end.
  // A path in double quotes is taken exactly, blanks and all.
  const std::wstring usage = L"-IMAGEATTACH: expected a file, optionally a corner x,y and a scale > 0.";
  std::vector<std::wstring> words = invocation.words;
  std::optional<double> scale = 1.0;
  std::optional<AcGePoint2d> corner = AcGePoint2d(0, 0);
  std::wstring path;
  const std::wstring rest = restAfterWords(invocation.line, 1);
  if (!rest.empty() && rest[0] == L'"') {
    const std::optional<QuotedPath> quoted = quotedPath(rest);
    if (!quoted || quoted->after.size() > 2) return command.cancel(usage);
    path = quoted->path;
    // The placeholder counts as one path word, so the parsing of corner and scale below serves
    // both forms. With a quoted path, pathWords must then come out as exactly 1.
    words = {words[0], L"\"\""};  // the path, then the words after it
    words.insert(words.end(), quoted->after.begin(), quoted->after.end());
  }
  // All words after the command name are path until a corner, or a corner and a scale, is taken
  // off the end. For -IMAGEATTACH site plan.png 10,5 2 the count goes from 4 to 2 and the path is
  // site plan.png. A number at the end without a corner before it stays in the path.
  std::size_t pathWords = words.size() - 1;
  if (pathWords >= 2 && parseNumber(words.back()) && parsePoint(words[words.size() - 2])) {
    scale = parseNumber(words.back());
    corner = parsePoint(words[words.size() - 2]);
    pathWords -= 2;
  } else if (pathWords >= 2 && parsePoint(words.back())) {
    corner = parsePoint(words.back());
    pathWords -= 1;
  }
  if (rest.empty() || rest[0] != L'"') {
    for (std::size_t i = 1; i <= pathWords; ++i) path += (i > 1 ? L" " : L"") + words[i];
  } else if (pathWords != 1) {
    return command.cancel(usage);  // words after the quoted path that are no corner and scale
  }
  // The path is empty when the words held only a corner and a scale. Writing the test as a negated
  // comparison refuses a NaN scale as well.
  if (path.empty() || !(*scale > 0)) return command.cancel(usage);

  // The host's image classes live in the raster image module.
  auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"));
  // The class is registered once its module is loaded, so the linker is needed only when the
  // lookup finds nothing. This has to come before the first use of AcDbRasterImageDef below.
  if (acrxClassDictionary()->at(L"AcDbRasterImageDef") == nullptr &&
      (linker == nullptr || !linker->loadModule(L"AcISMobj26.dbx", false)))
    return command.fail(L"-IMAGEATTACH: the raster image module cannot be loaded.");

  AcDbObjectId dictionaryId;
  AcDbDictionary* dictionary = nullptr;
  if (AcDbRasterImageDef::createImageDictionary(database, dictionaryId) != Acad::eOk ||
      acdbOpenObject(dictionary, dictionaryId, AcDb::kForWrite) != Acad::eOk)
    return command.fail(L"-IMAGEATTACH: the image dictionary cannot be opened.");
  std::wstring name = definitionName(path);
  // Setting an entry under a name in use would replace it, so the first free name is taken: plan,
  // then plan_2, then plan_3.
  for (int n = 2; dictionary->has(name.c_str()); ++n) name = definitionName(path) + L"_" + std::to_wstring(n);
  auto* definition = new AcDbRasterImageDef();
  definition->setSourceFileName(path.c_str());
  AcDbObjectId definitionId;
  // From here on the definition belongs to the database. A failed load must therefore erase and
  // close it; deleting it is no longer allowed.
  dictionary->setAt(name.c_str(), definition, definitionId);
  Acad::ErrorStatus status = definition->load();
  if (status != Acad::eOk) {
    // Removing the entry as well frees the name for another attempt.
    dictionary->remove(definitionId);
    definition->erase(true);
    definition->close();
    dictionary->close();
    return command.fail(L"-IMAGEATTACH: cannot load " + path + L" (error " + std::to_wstring(status) + L").");
  }
  // The size in pixels comes from the loaded file, and it is copied out because the definition may
  // not be used through this pointer once closed.
  AcGeVector2d pixels = definition->size();
  definition->close();
  dictionary->close();

  auto* image = new AcDbRasterImage();
  image->setDatabaseDefaults(database);
  image->setImageDefId(definitionId);
  // The two vectors span the whole image, not one pixel, so each pixel measures scale drawing
  // units. An image of 640 x 480 pixels at scale 0.5 covers 320 x 240 units, up and to the right
  // of the corner.
  image->setOrientation(AcGePoint3d(corner->x, corner->y, 0), AcGeVector3d(pixels.x * *scale, 0, 0),
                        AcGeVector3d(0, pixels.y * *scale, 0));
  image->setDisplayOpt(AcDbRasterImage::kShow, true);
  image->setDisplayOpt(AcDbRasterImage::kShowUnAligned, true);
  AcDbBlockTableRecord* space = nullptr;
  AcDbObjectId imageId;
  // If the open fails, space is null; if only the append fails, space is open and must be closed.
  // In both cases the image has not joined the database and is still ours to delete.
  if (acdbOpenObject(space, database->currentSpaceId(), AcDb::kForWrite) != Acad::eOk ||
      space->appendAcDbEntity(imageId, image) != Acad::eOk) {
    if (space != nullptr) space->close();
    delete image;
    return command.fail(L"-IMAGEATTACH: the image cannot be added to the drawing.");
  }
  // Only the space is closed here. The image stays open for write because its reactor id is set
  // further down.
  space->close();
  // The definition reactor ties the image to its definition.
  auto* link = new AcDbRasterImageDefReactor();
  // The image owns the reactor, so its id from the append above is needed first.
  link->setOwnerId(imageId);
  AcDbObjectId linkId;
  if (database->addAcDbObject(linkId, link) == Acad::eOk) {
    AcDbRasterImageDef* linked = nullptr;
    // The definition was closed after loading and is opened again, now to record the reactor that
    // is to hear of its changes.
    if (acdbOpenObject(linked, definitionId, AcDb::kForWrite) == Acad::eOk) {
      linked->addPersistentReactor(linkId);
      linked->close();
    }
    link->close();
    image->setReactorId(linkId);
  } else {
    // The reactor never entered the database, so it is freed here; the image stays in the drawing
    // without the link.
    delete link;
  }
  image->close();
  wchar_t where[96];
  std::swprintf(where, 96, L"%.0f x %.0f pixels at (%g, %g)", pixels.x, pixels.y, corner->x, corner->y);
  Shell::say(L"Image " + name + L" attached: " + where + L".");
  command.ended();
}

void imageAdjust(const Invocation& invocation) {
  BuiltinCommand command(L"IMAGEADJUST", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"IMAGEADJUST: no drawing is open.");
  // The values stay empty unless exactly three words follow the name. One loop can then refuse a
  // wrong count, an unreadable number and a value out of range, all before an image is opened.
  std::optional<long> values[3];
  if (invocation.words.size() == 4)
    for (int i = 0; i < 3; ++i) values[i] = parseInteger(invocation.words[i + 1]);
  for (const auto& value : values)
    if (!value || *value < 0 || *value > 100)
      return command.cancel(L"IMAGEADJUST: expected brightness, contrast and fade, each 0 to 100.");
  AcDbObjectId last = lastEntity(database, [](AcDbEntity* e) { return e->isKindOf(AcDbRasterImage::desc()); });
  AcDbRasterImage* image = nullptr;
  if (last.isNull() || acdbOpenObject(image, last, AcDb::kForWrite) != Acad::eOk)
    return command.fail(L"IMAGEADJUST: there is no image to adjust.");
  // The range test keeps these casts exact, as 0 to 100 fits a signed 8-bit integer.
  image->setBrightness(static_cast<Adesk::Int8>(*values[0]));
  image->setContrast(static_cast<Adesk::Int8>(*values[1]));
  image->setFade(static_cast<Adesk::Int8>(*values[2]));
  image->close();
  command.ended();
}

void imageFrame(const Invocation& invocation) {
  BuiltinCommand command(L"IMAGEFRAME", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"IMAGEFRAME: no drawing is open.");
  auto value = invocation.words.size() == 2 ? parseInteger(invocation.words[1]) : std::nullopt;
  if (!value || *value < 0 || *value > 3)
    return command.cancel(L"IMAGEFRAME: expected 0 (off), 1 (above), 2 (below) or 3 (shown, not plotted).");
  AcDbRasterVariables* variables = AcDbRasterVariables::openRasterVariables(AcDb::kForWrite, database);
  if (variables == nullptr) return command.fail(L"IMAGEFRAME: the raster settings cannot be opened.");
  // The test for 0 to 3 must precede this cast, which checks nothing itself.
  variables->setImageFrame(static_cast<AcDbRasterVariables::FrameSettings>(*value));
  variables->close();
  command.ended();
}

void erase(const Invocation& invocation) {
  BuiltinCommand command(L"ERASE", true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(L"ERASE: no drawing is open.");
  if (invocation.words.size() != 2 || (invocation.words[1] != L"LAST" && invocation.words[1] != L"last" &&
                                       invocation.words[1] != L"L" && invocation.words[1] != L"l"))
    return command.cancel(L"ERASE: expected LAST.");
  // A layout's own paper-space viewport is not selectable.
  AcDbObjectId last = lastEntity(database, [](AcDbEntity* e) {
    // The cast gives null for an entity that is no viewport, and such an entity qualifies at once.
    // A sheet that holds only its own viewport therefore ends in "nothing found".
    auto* viewport = AcDbViewport::cast(e);
    return viewport == nullptr || viewport->number() != 1;
  });
  AcDbEntity* entity = nullptr;
  if (last.isNull() || acdbOpenObject(entity, last, AcDb::kForWrite) != Acad::eOk)
    return command.cancel(L"ERASE: nothing found.");
  // Erasing marks the entity and leaves it in the block. The search skips erased entities, so
  // repeated ERASE LAST works backwards through the space.
  entity->erase(true);
  entity->close();
  Shell::say(L"1 found, erased.");
  command.ended();
}

// Just these four spellings count; a mixed-case Last is refused.
bool isLastWord(const std::wstring& word) {
  return word == L"LAST" || word == L"last" || word == L"L" || word == L"l";
}

// A new placement of an image: origin, u and v in, changed in place.
using Reorientation = std::function<void(AcGePoint3d& origin, AcGeVector3d& u, AcGeVector3d& v)>;

// Changes the orientation of the current space's last raster image. The
// image is closed changed, so its reactors hear `modified`.
void reorientLastImage(const wchar_t* name, const Invocation& invocation, const wchar_t* usage,
                       const std::function<bool(const std::vector<std::wstring>&, Reorientation&)>& parse) {
  // MOVE, ROTATE and SCALE share this frame and differ in parse, which checks the words and stores
  // the change to apply. A parse that returns true must have filled change, since calling an empty
  // std::function throws.
  BuiltinCommand command(name, true);
  AcDbDatabase* database = Shell::currentDatabase();
  if (database == nullptr) return command.fail(std::wstring(name) + L": no drawing is open.");
  Reorientation change;
  // The words are checked from left to right, so parse runs only when LAST is there. Nothing has
  // been opened yet, and a cancelled command leaves the drawing as it was.
  if (invocation.words.size() < 2 || !isLastWord(invocation.words[1]) || !parse(invocation.words, change))
    return command.cancel(usage);
  AcDbObjectId last = lastEntity(database, [](AcDbEntity* e) { return e->isKindOf(AcDbRasterImage::desc()); });
  AcDbRasterImage* image = nullptr;
  if (last.isNull() || acdbOpenObject(image, last, AcDb::kForWrite) != Acad::eOk)
    return command.cancel(std::wstring(name) + L": there is no image.");
  AcGePoint3d origin;
  AcGeVector3d u, v;
  image->getOrientation(origin, u, v);
  change(origin, u, v);
  // The outcome is kept until the image is closed, so that a refused placement does not leave it
  // open.
  bool placed = image->setOrientation(origin, u, v);
  image->close();
  if (!placed) return command.fail(std::wstring(name) + L": the image cannot be placed so.");
  Shell::say(L"1 found.");
  command.ended();
}

// MOVE LAST dx,dy
void move(const Invocation& invocation) {
  reorientLastImage(L"MOVE", invocation, L"MOVE: expected LAST and a displacement dx,dy.",
                    [](const std::vector<std::wstring>& w, Reorientation& change) {
                      auto shift = w.size() == 3 ? parsePoint(w[2]) : std::nullopt;
                      if (!shift) return false;
                      // The vectors are left alone, so the image keeps its size and direction, and
                      // the zero z component keeps its elevation.
                      change = [d = *shift](AcGePoint3d& origin, AcGeVector3d&, AcGeVector3d&) {
                        origin += AcGeVector3d(d.x, d.y, 0);
                      };
                      return true;
                    });
}

// ROTATE LAST x,y angle: counter-clockwise by `angle` degrees about x,y.
void rotate(const Invocation& invocation) {
  reorientLastImage(L"ROTATE", invocation, L"ROTATE: expected LAST, a base point x,y and an angle in degrees.",
                    [](const std::vector<std::wstring>& w, Reorientation& change) {
                      auto base = w.size() == 4 ? parsePoint(w[2]) : std::nullopt;
                      auto degrees = w.size() == 4 ? parseNumber(w[3]) : std::nullopt;
                      if (!base || !degrees) return false;
                      const double radians = *degrees * std::numbers::pi / 180;
                      const double c = std::cos(radians), s = std::sin(radians);
                      // Turns a vector in the xy plane and keeps z: at 90 degrees c is 0 and s is
                      // 1, so (1, 0) becomes (0, 1).
                      auto turn = [c, s](const AcGeVector3d& a) {
                        return AcGeVector3d(a.x * c - a.y * s, a.x * s + a.y * c, a.z);
                      };
                      // The change runs after parse has returned, so it captures copies and no
                      // references to locals.
                      change = [b = *base, turn](AcGePoint3d& origin, AcGeVector3d& u, AcGeVector3d& v) {
                        // The center takes the elevation of the origin, which keeps the offset
                        // flat. Turning origin (3, 1) by 90 degrees about (1, 1) turns the offset
                        // (2, 0) into (0, 2) and gives (1, 3). The vectors are directions and turn
                        // without the center.
                        const AcGePoint3d center(b.x, b.y, origin.z);
                        origin = center + turn(origin - center);
                        u = turn(u);
                        v = turn(v);
                      };
                      return true;
                    });
}

// SCALE LAST x,y factor: about x,y by factor > 0.
void scale(const Invocation& invocation) {
  reorientLastImage(L"SCALE", invocation, L"SCALE: expected LAST, a base point x,y and a factor > 0.",
                    [](const std::vector<std::wstring>& w, Reorientation& change) {
                      auto base = w.size() == 4 ? parsePoint(w[2]) : std::nullopt;
                      auto factor = w.size() == 4 ? parseNumber(w[3]) : std::nullopt;
                      // Zero would collapse the image and a negative factor would flip it; the
                      // negated comparison refuses NaN too.
                      if (!base || !factor || !(*factor > 0)) return false;
                      change = [b = *base, f = *factor](AcGePoint3d& origin, AcGeVector3d& u, AcGeVector3d& v) {
                        // Only the distance from the base point grows: origin (4, 2) scaled by 3
                        // about (2, 2) moves to (8, 2), and a width vector of length 10 becomes
                        // 30. The elevation stays.
                        const AcGePoint3d center(b.x, b.y, origin.z);
                        origin = center + (origin - center) * f;
                        u = u * f;
                        v = v * f;
                      };
                      return true;
                    });
}

}  // namespace

// Adds the handlers under their upper-case names; a handler already in the map under one of these
// names is replaced.
void addImageCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands) {
  commands[L"-IMAGEATTACH"] = imageAttach;
  commands[L"IMAGEADJUST"] = imageAdjust;
  commands[L"IMAGEFRAME"] = imageFrame;
  commands[L"ERASE"] = erase;
  commands[L"MOVE"] = move;
  commands[L"ROTATE"] = rotate;
  commands[L"SCALE"] = scale;
}

}  // namespace host
