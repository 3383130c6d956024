/*
 * Builds, owns and takes down a drawing's resident objects and answers for its header values.
 * Adoption ties an object to a slot and a handle and hands ownership to the state, after which the
 * object can be reached by id. The constructor fills a default drawing in dependency order, since
 * a table, dictionary or record needs an id before another can refer to it. The destructor works
 * in two passes, farewells first and deletion second, so reactors still see a whole drawing.
 */
#include "dbmain.h"

#include "dbdict.h"
#include "dblayout.h"
#include "dbsymtb.h"
#include "dbents.h"
#include "database_state.h"
#include "host_services.h"

namespace arx_host {

// A handle of 0 asks for the next free one; a given handle is kept and pushes the counter past it.
// Starting at 0x10, a new object gets 0x10; one brought in with 0x40 then moves the next to 0x41.
// Ownership passes to the database here, so the caller must not delete the object afterwards.
void DatabaseState::adopt(AcDbObject* object, std::uint64_t handle) {
  ObjectSlot* slot = newSlot();
  slot->object = object;
  slot->database = self;
  slot->handle = handle != 0 ? handle : nextHandle++;
  if (slot->handle >= nextHandle) nextHandle = slot->handle + 1;
  byHandle[slot->handle] = slot;
  ObjectAccess::attach(object, slot);
  objects.emplace_back(object);
}

AcDbObjectId DatabaseState::idOfHandle(std::uint64_t handle) const {
  auto found = byHandle.find(handle);
  return found != byHandle.end() ? ObjectAccess::idOf(found->second) : AcDbObjectId::kNull;
}

namespace {

// The default paper of a new layout, in millimetres.
constexpr double kPaperWidth = 297;
constexpr double kPaperHeight = 210;

// Looks at an object without opening it, so no open count changes and an object open for write
// elsewhere can still be read. An object of another class gives null.
template <class T>
T* residentAs(AcDbObjectId id) {
  return T::cast(ObjectAccess::object(id));
}

}  // namespace

}  // namespace arx_host

using arx_host::ObjectAccess;

ACRX_NO_CONS_DEFINE_MEMBERS(AcDbDatabase, AcRxObject)

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool /*noDocument*/)
    : m_state(std::make_unique<arx_host::DatabaseState>(this)) {
  arx_host::services();  // the host exists before any database
  if (!buildDefaultDrawing) return;
  auto& state = *m_state;
  auto* named = new AcDbDictionary();
  state.adopt(named);
  state.namedObjects = named->objectId();

  auto* blocks = new AcDbBlockTable();
  state.adopt(blocks);
  state.blockTable = blocks->objectId();
  auto* layers = new AcDbLayerTable();
  state.adopt(layers);
  state.layerTable = layers->objectId();

  auto* layer0 = new AcDbLayerTableRecord();
  layer0->setName(L"0");
  layers->add(layer0);
  state.clayer = layer0->objectId();

  auto* model = new AcDbBlockTableRecord();
  model->setName(ACDB_MODEL_SPACE);
  blocks->add(model);
  state.modelSpace = model->objectId();
  auto* paper = new AcDbBlockTableRecord();
  paper->setName(ACDB_PAPER_SPACE);
  blocks->add(paper);

  auto* layouts = new AcDbDictionary();
  AcDbObjectId layoutsId;
  named->setAt(L"ACAD_LAYOUT", layouts, layoutsId);
  state.layoutDictionary = layoutsId;

  // Layout and block record point at each other. The record already has its id, but the layout
  // gets one from `setAt`, so the link back is made last.
  auto* modelLayout = new AcDbLayout();
  modelLayout->setLayoutName(L"Model");
  modelLayout->setModelType(true);
  modelLayout->setTabOrder(0);
  modelLayout->setBlockTableRecordId(model->objectId());
  AcDbObjectId modelLayoutId;
  layouts->setAt(L"Model", modelLayout, modelLayoutId);
  model->setLayoutId(modelLayoutId);

  auto* paperLayout = new AcDbLayout();
  paperLayout->setLayoutName(L"Layout1");
  paperLayout->setTabOrder(1);
  paperLayout->setBlockTableRecordId(paper->objectId());
  AcDbObjectId paperLayoutId;
  layouts->setAt(L"Layout1", paperLayout, paperLayoutId);
  paper->setLayoutId(paperLayoutId);

  // The layout's own paper-space viewport: the whole sheet.
  auto* sheet = new AcDbViewport();
  sheet->setLayer(state.clayer);
  sheet->setCenterPoint(AcGePoint3d(arx_host::kPaperWidth / 2, arx_host::kPaperHeight / 2, 0));
  sheet->setWidth(arx_host::kPaperWidth);
  sheet->setHeight(arx_host::kPaperHeight);
  sheet->setViewCenter(AcGePoint2d(arx_host::kPaperWidth / 2, arx_host::kPaperHeight / 2));
  sheet->setViewHeight(arx_host::kPaperHeight);
  paper->appendAcDbEntity(sheet);
  // The starting view is centred on the sheet, at (148.5, 105), with 210 * 1.1 = 231 as its second
  // value, ten percent above the sheet's height.
  state.paperViews[paperLayoutId] = arx_host::View{{arx_host::kPaperWidth / 2, arx_host::kPaperHeight / 2},
                                                   arx_host::kPaperHeight * 1.1};
  state.currentLayout = paperLayoutId;

  // Objects made above are still open from their creation and would refuse a later open. Building
  // them must not make a new drawing count as changed either, so `dbmod` is reset last.
  for (auto& object : state.objects) ObjectAccess::closeQuietly(object.get());
  state.dbmod = 0;
}

AcDbDatabase::~AcDbDatabase() {
  auto& state = *m_state;
  // Tells object destructors that the database itself is deleting them, so they neither report
  // misuse nor say goodbye a second time.
  state.destroying = true;
  if (acdbHostApplicationServices()->workingDatabase() == this)
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  // Everyone hears goodbye while every object still exists.
  for (auto& object : state.objects) {
    std::vector<AcDbObjectReactor*> reactors;
    ObjectAccess::transientReactors(object.get(), reactors);
    for (AcDbObjectReactor* reactor : reactors) reactor->goodbye(object.get());
  }
  while (!state.objects.empty()) {
    std::unique_ptr<AcDbObject> last = std::move(state.objects.back());
    state.objects.pop_back();
    // The slot outlives its object, so it is fetched first. Its database pointer must stay until
    // the object is gone, because the object's destructor reads `destroying` through it;
    // afterwards ids still held elsewhere find a null object and database.
    arx_host::ObjectSlot* slot = ObjectAccess::slot(last.get());
    last.reset();
    slot->object = nullptr;
    slot->database = nullptr;
  }
}

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObject* object) {
  AcDbObjectId id;
  return addAcDbObject(id, object);
}

// On eOk the database owns the object, which stays open for write until the caller closes it. On
// an error ownership does not change and `id` is null.
Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* object) {
  id = AcDbObjectId::kNull;
  if (object == nullptr) return Acad::eNullObjectPointer;
  if (!object->isNewObject()) return Acad::eAlreadyInDb;
  if (!arx_host::writeAllowed(this)) return Acad::eLockViolation;
  m_state->adopt(object);
  ObjectAccess::markOpened(object, true);
  id = object->objectId();
  arx_host::recordCreated(object);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbBlockTable*& table, AcDb::OpenMode mode) {
  return acdbOpenObject(table, m_state->blockTable, mode);
}
Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode) {
  return getSymbolTable(table, mode);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbLayerTable*& table, AcDb::OpenMode mode) {
  return acdbOpenObject(table, m_state->layerTable, mode);
}
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode) {
  return getSymbolTable(table, mode);
}
Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode) {
  return acdbOpenObject(dictionary, m_state->namedObjects, mode);
}
Acad::ErrorStatus AcDbDatabase::getLayoutDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode) {
  return acdbOpenObject(dictionary, m_state->layoutDictionary, mode);
}
AcDbObjectId AcDbDatabase::blockTableId() const { return m_state->blockTable; }
AcDbObjectId AcDbDatabase::layerTableId() const { return m_state->layerTable; }
AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const { return m_state->namedObjects; }
AcDbObjectId AcDbDatabase::layoutDictionaryId() const { return m_state->layoutDictionary; }
AcDbObjectId AcDbDatabase::modelSpaceId() const { return m_state->modelSpace; }

// Model space is current on the model tab and also while a floating viewport is active in a
// layout. Otherwise it is the layout's own block, with model space as the fallback when the layout
// cannot be found.
AcDbObjectId AcDbDatabase::currentSpaceId() const {
  const auto& state = *m_state;
  if (state.tilemode || !state.activeViewport.isNull()) return state.modelSpace;
  auto* layout = arx_host::residentAs<AcDbLayout>(state.currentLayout);
  return layout != nullptr ? layout->getBlockTableRecordId() : state.modelSpace;
}

AcDbObjectId AcDbDatabase::clayer() const { return m_state->clayer; }
Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layerId) {
  auto* layer = arx_host::residentAs<AcDbLayerTableRecord>(layerId);
  if (layer == nullptr || layer->database() != this || layer->isErased()) return Acad::eInvalidInput;
  m_state->clayer = layerId;
  return Acad::eOk;
}

bool AcDbDatabase::tilemode() const { return m_state->tilemode; }
AcGePoint2d AcDbDatabase::limmin() const { return m_state->limmin; }
AcGePoint2d AcDbDatabase::limmax() const { return m_state->limmax; }
Acad::ErrorStatus AcDbDatabase::setLimmin(const AcGePoint2d& point) {
  m_state->limmin = point;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbDatabase::setLimmax(const AcGePoint2d& point) {
  m_state->limmax = point;
  return Acad::eOk;
}

namespace {

// Worked out afresh at each call from the entities of the current space; erased ones and those
// that give no extents are left out.
AcDbExtents spaceExtents(const AcDbDatabase* database) {
  AcDbExtents all;
  auto* block = arx_host::residentAs<AcDbBlockTableRecord>(database->currentSpaceId());
  if (block == nullptr) return all;
  for (AcDbObjectId id : block->entityIds()) {
    auto* entity = arx_host::residentAs<AcDbEntity>(id);
    AcDbExtents extents;
    if (entity != nullptr && !entity->isErased() && entity->getGeomExtents(extents) == Acad::eOk) all.addExt(extents);
  }
  return all;
}

}  // namespace

AcGePoint3d AcDbDatabase::extmin() const {
  AcDbExtents extents = spaceExtents(this);
  // An empty space gives a minimum of 1e20 here and a maximum of -1e20 in `extmax`, so a minimum
  // above the maximum marks the absence of extents.
  return extents.isEmpty() ? AcGePoint3d(1e20, 1e20, 1e20) : extents.minPoint();
}

AcGePoint3d AcDbDatabase::extmax() const {
  AcDbExtents extents = spaceExtents(this);
  return extents.isEmpty() ? AcGePoint3d(-1e20, -1e20, -1e20) : extents.maxPoint();
}

void AcDbDatabase::disableUndoRecording(bool disable) { m_state->undo.disabled = disable; }
bool AcDbDatabase::undoRecording() const { return !m_state->undo.disabled; }

ACRX_NO_CONS_DEFINE_MEMBERS(AcDbHostApplicationServices, AcRxObject)
AcDbHostApplicationServices* AcDbHostApplicationServices::getRefPtr() { return acdbHostApplicationServices(); }
