// What a drawing keeps beyond images: draw order tables, layer states, clip
// boundaries, and the undo record with its notifications; what a drawable
// draws through AcGiGeometry::draw and clip boundaries.
#include "arx/arx.h"
#include "arx/host_commands.h"
#include "arx/host_documents.h"
#include "arx/host_test_hooks.h"
#include "arx/host_transients.h"
#include "arx/host_undo.h"
#include "draw_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A drawing in a document, with `count` lines in model space.
// Thread-safety: one test thread.
class DrawingState : public ::testing::Test {
 protected:
  void SetUp() override {
    arx_test::clearMisuses();
    document = arx_host::createDocument(std::make_unique<AcDbDatabase>(), L"", L"A.dwg");
    database = document->database();
    modelId = database->modelSpaceId();
    for (int i = 0; i < 4; ++i) lines.push_back(addLine(i));
  }
  void TearDown() override {
    arx_host::closeAllDocuments();
    EXPECT_TRUE(arx_test::misuses().empty()) << "unexpected SDK misuse";
  }
  AcDbObjectId addLine(double y) {
    AcDbBlockTableRecord* model = nullptr;
    EXPECT_EQ(acdbOpenObject(model, modelId, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    auto* line = new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(1, y, 0));
    EXPECT_EQ(model->appendAcDbEntity(id, line), Acad::eOk);
    line->close();
    model->close();
    return id;
  }
  // The model's draw order, as indices into `lines` (-1 for another entity).
  std::vector<int> order() {
    AcDbBlockTableRecord* model = nullptr;
    EXPECT_EQ(acdbOpenObject(model, modelId, AcDb::kForRead), Acad::eOk);
    AcDbSortentsTable* table = nullptr;
    std::vector<int> result;
    if (model->getSortentsTable(table, AcDb::kForRead) == Acad::eOk) {
      AcDbObjectIdArray ids;
      EXPECT_EQ(table->getFullDrawOrder(ids), Acad::eOk);
      for (int i = 0; i < ids.length(); ++i) {
        auto found = std::find(lines.begin(), lines.end(), ids[i]);
        result.push_back(found == lines.end() ? -1 : static_cast<int>(found - lines.begin()));
      }
      table->close();
    }
    model->close();
    return result;
  }
  AcDbSortentsTable* openTable() {
    AcDbBlockTableRecord* model = nullptr;
    EXPECT_EQ(acdbOpenObject(model, modelId, AcDb::kForWrite), Acad::eOk);
    AcDbSortentsTable* table = nullptr;
    EXPECT_EQ(model->getSortentsTable(table, AcDb::kForWrite, true), Acad::eOk);
    model->close();
    return table;
  }
  AcDbObjectIdArray ids(std::initializer_list<int> indices) {
    AcDbObjectIdArray result;
    for (int i : indices) result.append(lines[static_cast<std::size_t>(i)]);
    return result;
  }

  AcApDocument* document = nullptr;  // the drawing's document
  AcDbDatabase* database = nullptr;  // its database, owned by the document
  AcDbObjectId modelId;              // model space
  std::vector<AcDbObjectId> lines;   // the lines, in the order appended
};

// A move of the draw order and the order it leaves. Thread-safety: a plain value.
struct OrderCase {
  const char* name;          // the test's name
  const char* move;          // top, bottom, above, below
  std::vector<int> moved;    // the lines moved
  int target;                // the line moved above or below
  std::vector<int> order;    // the draw order after
};

class DrawOrder : public DrawingState, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DrawOrder, MovesKeepTheRestInOrder) {
  const OrderCase& c = GetParam();
  AcDbSortentsTable* table = openTable();
  ASSERT_NE(table, nullptr);
  const std::string move = c.move;
  AcDbObjectIdArray moved;
  for (int i : c.moved) moved.append(lines[static_cast<std::size_t>(i)]);
  Acad::ErrorStatus status = move == "top"      ? table->moveToTop(moved)
                             : move == "bottom" ? table->moveToBottom(moved)
                             : move == "above"  ? table->moveAbove(moved, lines[static_cast<std::size_t>(c.target)])
                                                : table->moveBelow(moved, lines[static_cast<std::size_t>(c.target)]);
  EXPECT_EQ(status, Acad::eOk);
  table->close();
  EXPECT_EQ(order(), c.order);
}

const OrderCase kOrderCases[] = {
    {"FirstToTop", "top", {0}, 0, {1, 2, 3, 0}},
    {"LastToBottom", "bottom", {3}, 0, {3, 0, 1, 2}},
    {"TwoToTopKeepTheirOrder", "top", {2, 0}, 0, {1, 3, 0, 2}},
    {"AboveAnother", "above", {0}, 2, {1, 2, 0, 3}},
    {"BelowAnother", "below", {3}, 1, {0, 3, 1, 2}},
    {"AboveTheTopmost", "above", {1}, 3, {0, 2, 3, 1}},
};

std::string orderName(const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; }
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }
INSTANTIATE_TEST_SUITE_P(Cases, DrawOrder, ::testing::ValuesIn(kOrderCases), orderName);

TEST_F(DrawingState, DrawOrderRefusesWhatIsNotTheBlocksOnce) {
  AcDbSortentsTable* table = openTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->moveToTop(ids({1, 1})), Acad::eDuplicateKey);
  AcDbObjectIdArray foreign;
  foreign.append(database->layerTableId());
  EXPECT_EQ(table->moveToTop(foreign), Acad::eInvalidInput);
  EXPECT_EQ(table->moveAbove(ids({1}), lines[1]), Acad::eInvalidInput);
  bool before = false;
  EXPECT_EQ(table->firstEntityIsDrawnBeforeSecond(lines[0], lines[3], before), Acad::eOk);
  EXPECT_TRUE(before);
  table->close();
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3}));
}

// An entity appended after a move comes on top; an erased one leaves the
// order and comes back to its place.
TEST_F(DrawingState, DrawOrderOfNewAndErasedEntities) {
  AcDbSortentsTable* table = openTable();
  ASSERT_EQ(table->moveToBottom(ids({3})), Acad::eOk);
  table->close();
  lines.push_back(addLine(9));
  EXPECT_EQ(order(), (std::vector<int>{3, 0, 1, 2, 4}));
  AcDbEntity* line = nullptr;
  ASSERT_EQ(acdbOpenObject(line, lines[3], AcDb::kForWrite), Acad::eOk);
  line->erase();
  line->close();
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 4}));
  ASSERT_EQ(acdbOpenObject(line, lines[3], AcDb::kForWrite, true), Acad::eOk);
  line->erase(false);
  line->close();
  EXPECT_EQ(order(), (std::vector<int>{3, 0, 1, 2, 4}));
}

TEST_F(DrawingState, LayerStates) {
  AcDbLayerTableRecord* layer = nullptr;
  ASSERT_EQ(acdbOpenObject(layer, database->clayer(), AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(layer->setIsFrozen(true), Acad::eInvalidInput) << "the current layer cannot be frozen";
  layer->setIsLocked(true);
  layer->close();
  AcDbEntity* line = nullptr;
  EXPECT_EQ(acdbOpenObject(line, lines[0], AcDb::kForWrite), Acad::eOnLockedLayer);
  ASSERT_EQ(acdbOpenObject(line, lines[0], AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(line->upgradeOpen(), Acad::eOnLockedLayer) << "opened for read, it cannot be made writable either";
  line->close();
  // An entity on a layer that is not locked can be.
  ASSERT_EQ(acdbOpenObject(layer, database->clayer(), AcDb::kForWrite), Acad::eOk);
  layer->setIsLocked(false);
  layer->close();
  ASSERT_EQ(acdbOpenObject(line, lines[0], AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(line->upgradeOpen(), Acad::eOk);
  line->close();
}

// Every entity gives its extents to the drawable interface, as the host's
// drawing of it covers them; one with none gives none.
TEST_F(DrawingState, EntitiesGiveTheirBounds) {
  AcDbExtents extents;
  AcDbLine line(AcGePoint3d(5, 7, 0), AcGePoint3d(-3, 2, 0));
  ASSERT_TRUE(line.bounds(extents));
  EXPECT_EQ(extents.minPoint(), AcGePoint3d(-3, 2, 0));
  EXPECT_EQ(extents.maxPoint(), AcGePoint3d(5, 7, 0));
  AcDbSolid solid(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(4, 6, 0));
  AcDbExtents solidExtents;
  ASSERT_TRUE(solid.bounds(solidExtents));
  EXPECT_EQ(solidExtents.minPoint(), AcGePoint3d(0, 0, 0));
  EXPECT_EQ(solidExtents.maxPoint(), AcGePoint3d(10, 6, 0));
  AcDbRasterImage image;
  ASSERT_TRUE(image.setOrientation(AcGePoint3d(100, 50, 0), AcGeVector3d(40, 30, 0), AcGeVector3d(-15, 20, 0)));
  AcDbExtents imageExtents;
  ASSERT_TRUE(image.bounds(imageExtents));
  EXPECT_EQ(imageExtents.minPoint(), AcGePoint3d(85, 50, 0));
  EXPECT_EQ(imageExtents.maxPoint(), AcGePoint3d(140, 100, 0));
  // Asked through the drawable interface, as the plug-in asks.
  const AcGiDrawable& drawable = line;
  AcDbExtents viaDrawable;
  EXPECT_TRUE(drawable.bounds(viaDrawable));
}

// A clip boundary is a rectangle's two corners or a polygon of three or
// more points; anything else is refused and changes nothing.
TEST_F(DrawingState, ClipBoundaries) {
  AcDbRasterImage image;
  auto points = [](std::initializer_list<AcGePoint2d> list) {
    AcGePoint2dArray array;
    for (const AcGePoint2d& p : list) array.append(p);
    return array;
  };
  EXPECT_EQ(image.setClipBoundary(AcDbRasterImage::kRect, points({{0, 0}, {0, 5}})), Acad::eInvalidInput);
  EXPECT_EQ(image.setClipBoundary(AcDbRasterImage::kPoly, points({{0, 0}, {5, 5}})), Acad::eInvalidInput);
  EXPECT_EQ(image.setClipBoundary(AcDbRasterImage::kInvalid, points({{0, 0}})), Acad::eInvalidInput);
  EXPECT_EQ(image.clipBoundaryType(), AcDbRasterImage::kInvalid);
  EXPECT_FALSE(image.isClipped());
  EXPECT_EQ(image.setClipBoundary(AcDbRasterImage::kPoly, points({{0, 0}, {5, 0}, {0, 5}, {0, 0}})), Acad::eOk);
  EXPECT_EQ(image.clipBoundary().length(), 3) << "the closing point is dropped";
  EXPECT_FALSE(image.isClipped()) << "clipping is the kClip option";
  image.setDisplayOpt(AcDbRasterImage::kClip, true);
  EXPECT_TRUE(image.isClipped());
}

// Notes the notifications an object sends. Thread-safety: one test thread.
class Heard : public AcDbObjectReactor {
 public:
  void erased(const AcDbObject*, Adesk::Boolean erasing) override { events.push_back(erasing ? "erased" : "unerased"); }
  void modified(const AcDbObject*) override { events.push_back("modified"); }
  std::vector<std::string> events;  // in the order heard
};

// A lock taken outside a command is one undo group; undoing it puts the
// objects back, with the notifications of those changes.
TEST_F(DrawingState, UndoOfALockTakenOutsideACommand) {
  Heard heard;
  AcDbLine* line = nullptr;
  ASSERT_EQ(acdbOpenObject(line, lines[0], AcDb::kForRead), Acad::eOk);
  line->addReactor(&heard);
  line->close();
  const int before = arx_host::undoGroupCount(database);
  ASSERT_EQ(acDocManagerPtr()->lockDocument(document, AcAp::kWrite), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(line, lines[0], AcDb::kForWrite), Acad::eOk);
  line->setEndPoint(AcGePoint3d(7, 7, 0));
  line->close();
  ASSERT_EQ(acdbOpenObject(line, lines[0], AcDb::kForWrite), Acad::eOk);
  line->erase();
  line->close();
  AcDbObjectId added = addLine(5);
  ASSERT_EQ(acDocManagerPtr()->unlockDocument(document), Acad::eOk);
  EXPECT_EQ(arx_host::undoGroupCount(database), before + 1);
  heard.events.clear();

  EXPECT_EQ(arx_host::undoLastGroups(database, 1), std::vector<std::wstring>{L"lock"});
  EXPECT_TRUE(added.isErased());
  ASSERT_EQ(acdbOpenObject(line, lines[0], AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(line->endPoint(), AcGePoint3d(1, 0, 0));
  line->removeReactor(&heard);
  line->close();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"modified", "unerased"}));
  EXPECT_EQ(arx_host::undoGroupCount(database), before);
}

// While undo recording is off nothing is recorded; a read lock opens no group.
TEST_F(DrawingState, UndoRecordingOffRecordsNothing) {
  const int before = arx_host::undoGroupCount(database);
  database->disableUndoRecording(true);
  EXPECT_FALSE(database->undoRecording());
  ASSERT_EQ(acDocManagerPtr()->lockDocument(document, AcAp::kWrite), Acad::eOk);
  addLine(8);
  ASSERT_EQ(acDocManagerPtr()->unlockDocument(document), Acad::eOk);
  database->disableUndoRecording(false);
  ASSERT_EQ(acDocManagerPtr()->lockDocument(document, AcAp::kRead), Acad::eOk);
  ASSERT_EQ(acDocManagerPtr()->unlockDocument(document), Acad::eOk);
  EXPECT_EQ(arx_host::undoGroupCount(database), before);
  {
    // A command and the lock taken inside it make one group.
    arx_host::CommandScope command(L"TEST");
    ASSERT_EQ(acDocManagerPtr()->lockDocument(document, AcAp::kWrite), Acad::eOk);
    addLine(9);
    addLine(10);
    ASSERT_EQ(acDocManagerPtr()->unlockDocument(document), Acad::eOk);
    command.finish(arx_host::CommandOutcome::Ended);
  }
  EXPECT_EQ(arx_host::undoGroupCount(database), before + 1);
}

// What a drawable draws reaches the host's sink: entities drawn through
// AcGiGeometry::draw, clips it pushes (in world coordinates), and pops of
// what it left pushed. Thread-safety: one test thread.
class Recorder : public testsupport::DrawEvents {
 public:
  void picture(const arx_host::DrawnPicture&) override { events.push_back("picture"); }
  void entity(const AcDbEntity* entity) override { events.push_back(entity->isA()->name() == std::wstring(L"AcDbLine") ? "line" : "entity"); }
};

// Draws an entity within a rectangle given in a clip space moved by (10, 20),
// then pushes a clip it leaves. Thread-safety: one test thread.
class ClippingDrawable : public AcGiDrawable {
 public:
  ACRX_DECLARE_MEMBERS(ClippingDrawable);
  Adesk::Boolean isPersistent() const override { return false; }
  AcDbObjectId id() const override { return AcDbObjectId::kNull; }
  Adesk::UInt32 subSetAttributes(AcGiDrawableTraits*) override { return kDrawableNone; }
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override {
    AcGiClipBoundary boundary;
    boundary.m_xToClipSpace.setToTranslation(AcGeVector3d(10, 20, 0));
    boundary.m_aptPoints.append(AcGePoint2d(10, 20));
    boundary.m_aptPoints.append(AcGePoint2d(14, 23));
    pushed = draw->geometry().pushClipBoundary(&boundary);
    drew = draw->geometry().draw(entity);
    if (pushed) draw->geometry().popClipBoundary();
    AcGiClipBoundary flat;
    flat.m_aptPoints.append(AcGePoint2d(0, 0));
    flat.m_aptPoints.append(AcGePoint2d(5, 0));
    flat.m_aptPoints.append(AcGePoint2d(9, 0));
    refusedFlat = !draw->geometry().pushClipBoundary(&flat);
    left = draw->geometry().pushClipBoundary(&boundary);
    return true;
  }
  void subViewportDraw(AcGiViewportDraw*) override {}
  AcDbEntity* entity = nullptr;  // drawn as part of it
  bool pushed = false, drew = false, refusedFlat = false, left = false;  // what the calls answered
};
ACRX_NO_CONS_DEFINE_MEMBERS(ClippingDrawable, AcGiDrawable)

TEST_F(DrawingState, DrawableDrawsEntitiesWithinItsClips) {
  ClippingDrawable drawable;
  ASSERT_EQ(acdbOpenObject(drawable.entity, lines[0], AcDb::kForRead), Acad::eOk);
  Recorder recorder;
  arx_host::drawDrawable(&drawable, 2, recorder);
  drawable.entity->close();
  EXPECT_TRUE(drawable.pushed && drawable.drew && drawable.refusedFlat && drawable.left);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"push 0,0 4,0 4,3 0,3", "line", "pop", "push 0,0 4,0 4,3 0,3",
                                                       "pop"}));
}

}  // namespace
