/*
 * Saves a drawing as lines of text and reads it back. A file holds a first line naming the format,
 * a header record and one record per object, each closed by "end". Objects write and read their
 * own fields through TextWriter and TextReader; a line carries the kind of its value but no name,
 * so both sides must use the same order. Reading first splits the text into records, then creates
 * all objects, then fills the header and the objects, and last checks that the header's ids lead
 * to objects of the right class.
 */
#include "arx/host_drawing_file.h"

#include "dbdict.h"
#include "dbfiler.h"
#include "rxdlinkr.h"
#include "dbmain.h"
#include "dbGeoData.h"
#include "dblayout.h"
#include "imgent.h"
#include "imgdef.h"
#include "imgvars.h"
#include "dbsymtb.h"
#include "dbents.h"
#include "sorttab.h"
#include "database_state.h"
#include "host_services.h"
#include "wide_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace arx_host {

namespace {

// The first line of a drawing file; files of the first format are read too.
constexpr const char* kMagic = "veltrane-drawing 2";
// Accepted for reading only; saveDrawing writes the newer line. Such files give their objects a
// drawingFormat of 1.
constexpr const char* kFirstFormatMagic = "veltrane-drawing 1";

// Classes a drawing file may hold, by name.
const std::map<std::wstring, AcRxClass*>& fileClasses() {
  // Built on first use. A class that is to be kept in drawings must be listed here, or readDrawing
  // refuses its records as an unknown class.
  static const std::map<std::wstring, AcRxClass*> classes = [] {
    std::map<std::wstring, AcRxClass*> byName;
    for (AcRxClass* c : {AcDbDictionary::desc(), AcDbBlockTable::desc(), AcDbBlockTableRecord::desc(),
                         AcDbLayerTable::desc(), AcDbLayerTableRecord::desc(), AcDbLayout::desc(),
                         AcDbPlotSettings::desc(), AcDbViewport::desc(), AcDbGeoData::desc(),
                         AcDbRasterImageDef::desc(), AcDbRasterImage::desc(), AcDbRasterImageDefReactor::desc(),
                         AcDbRasterVariables::desc(), AcDbLine::desc(), AcDbSolid::desc(),
                         AcDbSortentsTable::desc()})
      byName[c->name()] = c;
    return byName;
  }();
  return classes;
}

// Compares exact classes, so a derived class would need its own entry here.
bool isRasterClass(const AcRxClass* c) {
  return c == AcDbRasterImageDef::desc() || c == AcDbRasterImage::desc() ||
         c == AcDbRasterImageDefReactor::desc() || c == AcDbRasterVariables::desc();
}

// A newline must be escaped, since a raw one would split the item over two lines. Backslash and
// quote get a backslash in front: a"b becomes "a\"b".
std::string quote(const std::wstring& text) {
  std::string out = "\"";
  for (char c : widetext::toUtf8(text)) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Writes items one per line: kind letter, blank, value.
class TextWriter : public AcDbDwgFiler {
 public:
  explicit TextWriter(std::ostream& out) : m_out(out) {}
  // A failed stream stays failed, so saveDrawing can write everything and test once at the end.
  Acad::ErrorStatus filerStatus() const override { return m_out ? Acad::eOk : Acad::eFileAccessErr; }
  Acad::ErrorStatus writeBool(bool value) override { return line("b", value ? "1" : "0"); }
  Acad::ErrorStatus writeInt32(Adesk::Int32 value) override { return line("i", std::to_string(value)); }
  Acad::ErrorStatus writeDouble(double value) override {
    char text[40];
    // Seventeen significant digits are enough to read back the very same double.
    std::snprintf(text, sizeof text, "%.17g", value);
    return line("d", text);
  }
  // No text is a bare dash, while a text that consists of a dash is written in quotes, so the two
  // stay distinct.
  Acad::ErrorStatus writeString(const std::optional<std::wstring>& value) override {
    return line("s", value ? quote(*value) : "-");
  }
  Acad::ErrorStatus writeObjectId(AcDbObjectId value) override {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value.handle()));
    return line("h", text);
  }
  Acad::ErrorStatus readBool(bool&) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus readInt32(Adesk::Int32&) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus readDouble(double&) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus readString(std::optional<std::wstring>&) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus readObjectId(AcDbObjectId&) override { return Acad::eNotApplicable; }

 private:
  // The leading blank sets fields apart from "object" and "end" lines. The integer 3 becomes " i
  // 3".
  Acad::ErrorStatus line(const char* kind, const std::string& value) {
    m_out << ' ' << kind << ' ' << value << '\n';
    return filerStatus();
  }
  std::ostream& m_out;  // the file being written
};

struct Item {
  int line;           // line number in the file
  char kind;          // b, i, d, s or h
  std::string value;  // the text after the kind
};

// Reads the items of one record in order; the first error sticks.
class TextReader : public AcDbDwgFiler {
 public:
  // The items are held by reference, so the record must outlive the reader.
  TextReader(const std::vector<Item>& items, int endLine, DatabaseState& state, int format)
      : m_items(items), m_endLine(endLine), m_state(state), m_format(format) {}
  Acad::ErrorStatus filerStatus() const override { return m_status; }
  int drawingFormat() const override { return m_format; }
  Acad::ErrorStatus writeBool(bool) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeInt32(Adesk::Int32) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeDouble(double) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeString(const std::optional<std::wstring>&) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeObjectId(AcDbObjectId) override { return Acad::eNotApplicable; }

  // As in the other read functions, a bad item leaves the caller's value unchanged and the error
  // stays set, so callers may read on and test at the end.
  Acad::ErrorStatus readBool(bool& value) override {
    const Item* item = take('b');
    if (item != nullptr && (item->value == "0" || item->value == "1")) value = item->value == "1";
    else fail(item, "a flag (0 or 1)");
    return m_status;
  }
  Acad::ErrorStatus readInt32(Adesk::Int32& value) override {
    const Item* item = take('i');
    long long number = 0;
    // Parsed in a wider type first, so 3000000000 is refused instead of being cut to 32 bits.
    if (item != nullptr && parse(item->value, number) && number >= INT32_MIN && number <= INT32_MAX)
      value = static_cast<Adesk::Int32>(number);
    else fail(item, "an integer");
    return m_status;
  }
  Acad::ErrorStatus readDouble(double& value) override {
    const Item* item = take('d');
    char* end = nullptr;
    double number = item != nullptr ? std::strtod(item->value.c_str(), &end) : 0;
    // An empty value needs its own test, because strtod stops at once and leaves end on the
    // terminator, as after a full parse. The finite test refuses "inf" and "nan", which strtod
    // accepts.
    if (item != nullptr && !item->value.empty() && *end == '\0' && std::isfinite(number)) value = number;
    else fail(item, "a number");
    return m_status;
  }
  Acad::ErrorStatus readString(std::optional<std::wstring>& value) override {
    const Item* item = take('s');
    if (item == nullptr) return fail(item, "a text");
    if (item->value == "-") {
      value.reset();
      return m_status;
    }
    const std::string& text = item->value;
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return fail(item, "a quoted text");
    std::string raw;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      // The bound keeps the closing quote from being taken as an escaped character. Stepping past
      // the backslash first means an escaped backslash followed by n stays two characters and does
      // not turn into a newline.
      if (text[i] == '\\' && i + 2 < text.size()) {
        ++i;
        raw += text[i] == 'n' ? '\n' : text[i];
      } else {
        raw += text[i];
      }
    }
    value = widetext::fromUtf8(raw);
    return m_status;
  }
  Acad::ErrorStatus readObjectId(AcDbObjectId& value) override {
    const Item* item = take('h');
    unsigned long long handle = 0;
    if (item == nullptr || !parseHex(item->value, handle)) return fail(item, "a handle");
    // Zero stands for the null id. Objects are all created before fields are read, so a handle
    // still unknown here belongs to no record, and danglingId gives it an id.
    value = handle == 0 ? AcDbObjectId::kNull : m_state.idOfHandle(handle);
    if (handle != 0 && value.isNull()) value = danglingId(handle);
    return m_status;
  }

  // After the record's fields: every item must have been read.
  bool finish() {
    // Catches a class that reads fewer fields than the record holds, and names the first line left
    // over.
    if (m_status == Acad::eOk && m_next < m_items.size()) fail(&m_items[m_next], "the end of the record");
    return m_status == Acad::eOk;
  }
  const std::string& error() const { return m_error; }

 private:
  const Item* take(char kind) {
    // After an error nothing more is consumed, so later reads cannot take items meant for other
    // fields.
    if (m_status != Acad::eOk) return nullptr;
    if (m_next >= m_items.size()) {
      // No item is left to point at, so the message names the line of the record's "end".
      m_error = "line " + std::to_string(m_endLine) + ": the record ends too early";
      m_status = Acad::eInvalidInput;
      return nullptr;
    }
    const Item* item = &m_items[m_next++];
    if (item->kind != kind) {
      fail(item, std::string("an item of kind ") + kind);
      return nullptr;
    }
    return item;
  }
  // Only the first error is kept. A null item means take has already recorded what went wrong, so
  // that message stands.
  Acad::ErrorStatus fail(const Item* item, const std::string& wanted) {
    if (m_status == Acad::eOk) {
      m_status = Acad::eInvalidInput;
      m_error = item != nullptr ? "line " + std::to_string(item->line) + ": expected " + wanted : m_error;
    }
    return m_status;
  }
  static bool parse(const std::string& text, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and never resets it, so an old value would look
    // like a failure.
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
  }
  static bool parseHex(const std::string& text, unsigned long long& out) {
    // Sixteen hex digits fill 64 bits; a longer text could overflow.
    if (text.empty() || text.size() > 16) return false;
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, 16);
    return *end == '\0';
  }
  // A reference to an object the file does not hold: an id whose object is gone.
  AcDbObjectId danglingId(std::uint64_t handle) {
    // The slot gets a database and a handle but no object, and is entered in byHandle under that
    // handle.
    ObjectSlot* slot = newSlot();
    slot->database = m_state.self;
    slot->handle = handle;
    m_state.byHandle[handle] = slot;
    return ObjectAccess::idOf(slot);
  }

  const std::vector<Item>& m_items;  // the record's items
  int m_endLine;                     // line of the record's end
  DatabaseState& m_state;            // the database read into
  int m_format;                      // the file's format
  std::size_t m_next = 0;            // next item to read
  Acad::ErrorStatus m_status = Acad::eOk;  // first error
  std::string m_error;               // its description
};

struct Record {
  int line = 0;                  // line of the "object" line
  int endLine = 0;               // line of its "end"
  std::uint64_t handle = 0;      // the object's handle; 0 for the header
  AcRxClass* objectClass = nullptr;  // its class; null for the header
  std::vector<Item> items;       // its fields
};

// readHeader must read the same fields in the same order.
void writeHeader(AcDbDwgFiler& out, const DatabaseState& state) {
  out.writeObjectId(state.namedObjects);
  out.writeObjectId(state.blockTable);
  out.writeObjectId(state.layerTable);
  out.writeObjectId(state.layoutDictionary);
  out.writeObjectId(state.modelSpace);
  out.writeObjectId(state.clayer);
  out.writeBool(state.tilemode);
  out.writeObjectId(state.currentLayout);
  // An erased viewport is saved as null, because its record is left out of the file.
  out.writeObjectId(state.activeViewport.isErased() ? AcDbObjectId::kNull : state.activeViewport);
  out.writePoint2d(state.limmin);
  out.writePoint2d(state.limmax);
  out.writePoint2d(state.modelView.center);
  out.writeDouble(state.modelView.height);
  // Collected first, because the count goes before the views and must leave out those of erased
  // layouts.
  std::vector<std::pair<AcDbObjectId, View>> views;
  for (const auto& [layout, view] : state.paperViews)
    if (!layout.isErased()) views.emplace_back(layout, view);
  out.writeInt32(static_cast<Adesk::Int32>(views.size()));
  for (const auto& [layout, view] : views) {
    out.writeObjectId(layout);
    out.writePoint2d(view.center);
    out.writeDouble(view.height);
  }
}

// Single results are not tested, as the filer keeps its first error and the caller asks finish
// afterwards.
void readHeader(AcDbDwgFiler& in, DatabaseState& state) {
  in.readObjectId(state.namedObjects);
  in.readObjectId(state.blockTable);
  in.readObjectId(state.layerTable);
  in.readObjectId(state.layoutDictionary);
  in.readObjectId(state.modelSpace);
  in.readObjectId(state.clayer);
  in.readBool(state.tilemode);
  in.readObjectId(state.currentLayout);
  in.readObjectId(state.activeViewport);
  in.readPoint2d(state.limmin);
  in.readPoint2d(state.limmax);
  in.readPoint2d(state.modelView.center);
  in.readDouble(state.modelView.height);
  Adesk::Int32 count = 0;
  if (in.readInt32(count) != Acad::eOk || count < 0 || count > 100000) return;
  // Stops at the first error, so a large count in a short record does not keep the loop running.
  // The view of the failing round is still stored, but readDrawing then discards the whole
  // database.
  for (Adesk::Int32 i = 0; i < count && in.filerStatus() == Acad::eOk; ++i) {
    AcDbObjectId layout;
    View view;
    in.readObjectId(layout);
    in.readPoint2d(view.center);
    in.readDouble(view.height);
    state.paperViews[layout] = view;
  }
}

// False also when no object stands behind the id, as with one made by danglingId. Classes derived
// from T count as T.
template <class T>
bool residentIs(AcDbObjectId id) {
  AcDbObject* object = ObjectAccess::object(id);
  return object != nullptr && object->isKindOf(T::desc());
}

}  // namespace

// Returns false with a message in error when the file cannot be opened or written; the database is
// marked as saved only after everything went out.
bool saveDrawing(const AcDbDatabase* database, const std::wstring& path, std::wstring& error) {
  std::ofstream out(widetext::fileSystemPath(path), std::ios::trunc);
  if (!out) {
    error = L"cannot write " + path;
    return false;
  }
  const DatabaseState& state = ObjectAccess::state(database);
  TextWriter writer(out);
  out << kMagic << "\nheader\n";
  writeHeader(writer, state);
  out << "end\n";
  for (const auto& object : state.objects) {
    // Erased objects get no record. The order of the rest is free, as the reader creates all
    // objects before it resolves references.
    if (object->isErased()) continue;
    char handle[24];
    std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(object->handle()));
    out << "object " << handle << ' ' << widetext::toUtf8(object->isA()->name()) << '\n';
    object->dwgOutFields(&writer);
    out << "end\n";
  }
  // Pushes out buffered text before the test; otherwise a late write error would show only when
  // the stream is destroyed, after success was reported.
  out.flush();
  if (!out) {
    error = L"cannot write " + path;
    return false;
  }
  markSaved(database);
  return true;
}

// Returns null with a message in error on any failure, and the half-filled database is freed on
// the way out.
std::unique_ptr<AcDbDatabase> readDrawing(const std::wstring& path, std::wstring& error) {
  std::ifstream in(widetext::fileSystemPath(path));
  if (!in) {
    error = L"cannot read " + path;
    return nullptr;
  }
  // Returns nullptr so that each failing check can report and leave in one statement.
  auto fail = [&](const std::string& why) {
    error = path + L" is not a drawing file: " + widetext::fromUtf8(why);
    return nullptr;
  };
  std::string text;
  int lineNumber = 1;
  if (!std::getline(in, text) || (text != kMagic && text != kFirstFormatMagic))
    return fail("line 1: missing \"" + std::string(kMagic) + "\"");
  const int format = text == kMagic ? AcDbDwgFiler::kCurrentDrawingFormat : 1;

  // First the records, checked for form; then the objects, made before any
  // field is read so that references may point forward.
  std::vector<Record> records;
  // Points at the last record while its fields are being read, and is null between records.
  // Records are added only while it is null, so growth of the vector cannot leave it dangling.
  Record* open = nullptr;
  std::map<std::uint64_t, bool> handles;
  while (std::getline(in, text)) {
    ++lineNumber;
    // Blank lines are skipped but counted, so messages still give the true line.
    if (text.empty()) continue;
    if (open == nullptr) {
      std::istringstream words(text);
      std::string word, handleText, className, extra;
      words >> word;
      Record record;
      record.line = lineNumber;
      // The header must come first and only once; it keeps handle 0 and no class. The attempt to
      // read one more word refuses lines with anything extra.
      if (word == "header" && !(words >> extra) && records.empty()) {
      } else if (word == "object" && (words >> handleText >> className) && !(words >> extra) && !records.empty()) {
        char* end = nullptr;
        // Handles are hexadecimal: "1F" is 31. Zero is refused, since it stands for the null id in
        // references.
        record.handle = std::strtoull(handleText.c_str(), &end, 16);
        auto found = fileClasses().find(widetext::fromUtf8(className));
        if (*end != '\0' || record.handle == 0) return fail("line " + std::to_string(lineNumber) + ": bad handle");
        if (found == fileClasses().end())
          return fail("line " + std::to_string(lineNumber) + ": unknown class " + className);
        // Looking up a new handle inserts it as false, so only a second use finds true.
        if (handles[record.handle]) return fail("line " + std::to_string(lineNumber) + ": handle used twice");
        handles[record.handle] = true;
        record.objectClass = found->second;
      } else {
        return fail("line " + std::to_string(lineNumber) + ": expected " +
                    (records.empty() ? "\"header\"" : "\"object <handle> <class>\""));
      }
      records.push_back(std::move(record));
      open = &records.back();
      continue;
    }
    if (text == "end") {
      open->endLine = lineNumber;
      open = nullptr;
      continue;
    }
    // The shortest field has four characters: blank, kind, blank and one character of value. The
    // value is all that follows the third, so blanks inside texts are kept.
    if (text.size() < 4 || text[0] != ' ' || text[2] != ' ' || std::string("bidsh").find(text[1]) == std::string::npos)
      return fail("line " + std::to_string(lineNumber) + ": expected a field or \"end\"");
    open->items.push_back(Item{lineNumber, text[1], text.substr(3)});
  }
  // A file cut off in the middle of a record ends up here.
  if (open != nullptr) return fail("line " + std::to_string(lineNumber) + ": the file ends inside a record");
  if (records.empty()) return fail("no header");

  auto database = std::make_unique<AcDbDatabase>(false);
  DatabaseState& state = ObjectAccess::state(database.get());
  bool needsRasterModule = false;
  // Starts at 1 because record 0 is the header.
  for (std::size_t i = 1; i < records.size(); ++i) {
    AcDbObject* object = AcDbObject::cast(records[i].objectClass->create());
    state.adopt(object, records[i].handle);
    needsRasterModule = needsRasterModule || isRasterClass(records[i].objectClass);
  }
  TextReader header(records[0].items, records[0].endLine, state, format);
  readHeader(header, state);
  if (!header.finish()) return fail(header.error());
  for (std::size_t i = 1; i < records.size(); ++i) {
    TextReader reader(records[i].items, records[i].endLine, state, format);
    AcDbObject* object = ObjectAccess::object(state.idOfHandle(records[i].handle));
    Acad::ErrorStatus status = object->dwgInFields(&reader);
    // The reader's own error comes first, as it names the exact line. A bad status without one
    // means the items were well formed but the object refused a value, such as a dictionary count
    // of -1 with nothing after it.
    if (!reader.finish()) return fail(reader.error());
    if (status != Acad::eOk)
      return fail("line " + std::to_string(records[i].line) + ": a value out of range in the record");
    ObjectAccess::closeQuietly(object);
  }
  // These tests must wait until the objects exist. The drawing is refused unless each of these ids
  // leads to an object of the expected class.
  if (!residentIs<AcDbDictionary>(state.namedObjects) || !residentIs<AcDbBlockTable>(state.blockTable) ||
      !residentIs<AcDbLayerTable>(state.layerTable) || !residentIs<AcDbDictionary>(state.layoutDictionary) ||
      !residentIs<AcDbBlockTableRecord>(state.modelSpace) || !residentIs<AcDbLayerTableRecord>(state.clayer))
    return fail("the header does not name the drawing's tables");
  // With tilemode off a current layout is required; with it on, a wrong one is merely cleared
  // below, as a wrong viewport is in either case.
  if (!state.tilemode && !residentIs<AcDbLayout>(state.currentLayout))
    return fail("the header's current layout is not a layout");
  if (!residentIs<AcDbLayout>(state.currentLayout)) state.currentLayout = AcDbObjectId::kNull;
  if (!residentIs<AcDbViewport>(state.activeViewport)) state.activeViewport = AcDbObjectId::kNull;

  // The raster image module comes with drawings that hold images, and
  // definitions loaded when saved are loaded again.
  if (needsRasterModule) services().linker.loadModule(L"AcISMobj26.dbx", false);
  for (const auto& object : state.objects) {
    auto* definition = AcDbRasterImageDef::cast(object.get());
    if (definition == nullptr || !ObjectAccess::loadedWhenSaved(definition)) continue;
    ObjectAccess::markOpened(definition, true);
    // The result is not tested, so an image that cannot be loaded does not keep the drawing from
    // opening.
    definition->load();
    ObjectAccess::closeQuietly(definition);
  }
  // Comes last, so that changes made while reading and loading images do not count as unsaved
  // edits.
  clearDbmod(database.get());
  return database;
}

}  // namespace arx_host
