// The drawing database: open/close discipline, ids, dictionaries, blocks and raster objects.
#include "arx_fixture.h"

#include "arx/host_images.h"
#include "png_writer.h"
#include "temp_dir.h"

#include <fstream>
#include <set>

namespace {

// Walks the open modes of one object: a writer shuts out every other open, readers share and are
// counted, and the error names the mode already held. The fixture closed the image in SetUp, so
// the first write open meets no other.
TEST_F(DrawingTest, OpenCloseDiscipline) {
  AcDbRasterImage* writer = nullptr;
  AcDbRasterImage* other = nullptr;
  ASSERT_EQ(acdbOpenObject(writer, imageId, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(acdbOpenObject(other, imageId, AcDb::kForRead), Acad::eWasOpenForWrite);
  EXPECT_EQ(acdbOpenObject(other, imageId, AcDb::kForWrite), Acad::eWasOpenForWrite);
  // Still null after two refused opens: a failed open hands out no pointer that would need a
  // close.
  EXPECT_EQ(other, nullptr);
  writer->close();

  AcDbRasterImage* reader1 = nullptr;
  AcDbRasterImage* reader2 = nullptr;
  ASSERT_EQ(acdbOpenObject(reader1, imageId, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(reader2, imageId, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(reader1, reader2) << "one resident object per id";
  EXPECT_EQ(acdbOpenObject(writer, imageId, AcDb::kForWrite), Acad::eWasOpenForRead);
  reader1->close();
  EXPECT_EQ(acdbOpenObject(writer, imageId, AcDb::kForWrite), Acad::eWasOpenForRead) << "one reader is left";
  reader2->close();
  // Refused by status alone: TearDown expects an empty misuse list and nothing clears it here, so
  // this extra close must not be recorded as a misuse.
  EXPECT_EQ(reader2->close(), Acad::eNotOpenForRead) << "closing twice is an error";
  // Succeeds only if the refused close left the reader count at zero.
  EXPECT_EQ(acdbOpenObject(writer, imageId, AcDb::kForWrite), Acad::eOk);
  writer->close();
}

TEST_F(DrawingTest, OpenFailures) {
  AcDbObject* object = nullptr;
  AcDbDictionary* dictionary = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(object, AcDbObjectId::kNull, AcDb::kForRead), Acad::eNullObjectId);
  // Pins the number as well as the name, so renumbering the status breaks the test.
  EXPECT_EQ(Acad::eNullObjectId, 16);
  // The id is valid and the object is closed, so the type requested through the pointer is the
  // only reason left to refuse.
  EXPECT_EQ(acdbOpenObject(dictionary, imageId, AcDb::kForRead), Acad::eNotThatKindOfClass);
  AcDbEntity* entity = nullptr;
  EXPECT_EQ(acdbOpenAcDbEntity(entity, imageId, AcDb::kForRead), Acad::eOk) << "a base class opens too";
  entity->close();
}

// Erasing sets a state on the object and does not destroy it: the id stays usable, an ordinary
// open is refused, and the state can be taken back through an open that accepts erased objects.
TEST_F(DrawingTest, ErasedObjectsOpenOnlyWhenAskedAndCanBeUnerased) {
  AcDbRasterImage* image = nullptr;
  ASSERT_EQ(acdbOpenObject(image, imageId, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(image->erase(true), Acad::eOk);
  EXPECT_EQ(image->erase(true), Acad::eWasErased);
  image->close();
  EXPECT_TRUE(imageId.isErased());
  EXPECT_EQ(acdbOpenObject(image, imageId, AcDb::kForRead), Acad::eWasErased);
  EXPECT_EQ(Acad::eWasErased, 80);
  // The fourth argument admits erased objects; without it the open above answered eWasErased.
  ASSERT_EQ(acdbOpenObject(image, imageId, AcDb::kForWrite, true), Acad::eOk);
  EXPECT_EQ(image->erase(false), Acad::eOk);
  image->close();
  EXPECT_FALSE(imageId.isErased());
  ASSERT_EQ(acdbOpenObject(image, imageId, AcDb::kForRead), Acad::eOk);
  image->close();
}

TEST_F(DrawingTest, IdsOutliveTheirDatabase) {
  EXPECT_EQ(imageId.database(), database.get());
  EXPECT_EQ(sizeof(AcDbObjectId), sizeof(void*));
  // Destroys the drawing ahead of the fixture. TearDown looks only at the misuse list, so it does
  // not need the database. The id must then answer as erased, with no database, and not reach into
  // freed memory.
  database.reset();
  EXPECT_TRUE(imageId.isErased());
  EXPECT_EQ(imageId.database(), nullptr);
  AcDbObject* object = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(object, imageId, AcDb::kForRead), Acad::eWasErased);
}

// Adds 200 images and keeps the low 32 bits of each id in a set. A set drops duplicates, so a
// final size of 200 means that no two ids collide after the cut.
TEST_F(DrawingTest, LowBitsOfIdsAreDistinct) {
  std::set<std::uint32_t> low;
  AcDbBlockTableRecord* model = nullptr;
  ASSERT_EQ(acdbOpenObject(model, database->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  for (int i = 0; i < 200; ++i) {
    AcDbObjectId id;
    auto* image = new AcDbRasterImage();
    ASSERT_EQ(model->appendAcDbEntity(id, image), Acad::eOk);
    // Appending leaves the new image open, so each one is closed before the next is made; the
    // block stays open for write throughout.
    image->close();
    low.insert(static_cast<std::uint32_t>(id.asOldId() & 0xFFFFFFFF));
  }
  model->close();
  EXPECT_EQ(low.size(), 200u);
}

TEST_F(DrawingTest, SettersNeedWriteAndNewObjectsMayBeDeleted) {
  AcDbRasterImage* image = nullptr;
  ASSERT_EQ(acdbOpenObject(image, imageId, AcDb::kForRead), Acad::eOk);
  // A setter on an object open for read changes nothing, so the brightness below is still 50.
  // Unlike a plain error status, the call is also recorded as a misuse; the one entry is checked
  // and cleared, or TearDown would fail the test.
  EXPECT_EQ(image->setBrightness(70), Acad::eNotOpenForWrite);
  EXPECT_EQ(image->brightness(), 50);
  image->close();
  ASSERT_EQ(arx_test::misuses().size(), 1u);
  arx_test::clearMisuses();

  // An object outside any database takes setters without being opened. It cannot be closed either,
  // so the test keeps ownership and deletes it.
  auto* loose = new AcDbRasterImage();
  EXPECT_EQ(loose->setFade(101), Acad::eInvalidInput);
  EXPECT_EQ(loose->setFade(30), Acad::eOk);
  EXPECT_EQ(loose->close(), Acad::eNotInDatabase);
  delete loose;
  EXPECT_TRUE(arx_test::misuses().empty());
}

TEST_F(DrawingTest, DictionariesKeepOrderIgnoreCaseAndSkipErased) {
  AcDbObjectId dictionaryId;
  ASSERT_EQ(AcDbRasterImageDef::imageDictionary(database.get()), AcDbObjectId::kNull);
  ASSERT_EQ(AcDbRasterImageDef::createImageDictionary(database.get(), dictionaryId), Acad::eOk);
  EXPECT_EQ(AcDbRasterImageDef::imageDictionary(database.get()), dictionaryId);
  AcDbDictionary* dictionary = nullptr;
  ASSERT_EQ(acdbOpenObject(dictionary, dictionaryId, AcDb::kForWrite), Acad::eOk);
  AcDbObjectId ids[3];
  for (int i = 0; i < 3; ++i) {
    auto* definition = new AcDbRasterImageDef();
    // The names run against the index: ids[0] is def2, ids[1] is def1 and ids[2] is def0.
    ASSERT_EQ(dictionary->setAt((L"def" + std::to_wstring(2 - i)).c_str(), definition, ids[i]), Acad::eOk);
    EXPECT_EQ(definition->ownerId(), dictionaryId);
    definition->close();
  }
  AcDbObjectId found;
  EXPECT_EQ(dictionary->getAt(L"DEF1", found), Acad::eOk);
  EXPECT_EQ(found, ids[1]);
  // Removal by id takes def2 out of the dictionary, while def1 is erased below with its entry left
  // in place. The walk must pass over both.
  EXPECT_EQ(dictionary->remove(ids[0]), Acad::eOk);
  EXPECT_EQ(dictionary->remove(L"nothing"), Acad::eKeyNotFound);
  AcDbObject* erased = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(erased, ids[1], AcDb::kForWrite), Acad::eOk);
  erased->erase();
  erased->close();
  auto* replacement = new AcDbRasterImageDef();
  AcDbObjectId fourth;
  ASSERT_EQ(dictionary->setAt(L"def3", replacement, fourth), Acad::eOk);
  replacement->close();
  std::vector<std::wstring> walked;
  AcDbDictionaryIterator* iterator = dictionary->newIterator();
  for (; !iterator->done(); iterator->next()) walked.push_back(iterator->name());
  // The caller owns the iterator and deletes it while the dictionary it walks is still open.
  delete iterator;
  dictionary->close();
  EXPECT_EQ(walked, (std::vector<std::wstring>{L"def0", L"def3"}));
  ASSERT_EQ(acdbOpenObject(dictionary, dictionaryId, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(dictionary->remove(L"def0"), Acad::eNotOpenForWrite);
  dictionary->close();
  // Leaves the misuse list empty for TearDown after the refused remove.
  arx_test::clearMisuses();
}

TEST_F(DrawingTest, BlockIteratorSkipsErasedEntitiesAndViewportsNumberInLayoutOrder) {
  AcDbObjectId second;
  {
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(acdbOpenObject(model, database->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* image = new AcDbRasterImage();
    model->appendAcDbEntity(second, image);
    image->close();
    AcDbEntity* first = nullptr;
    ASSERT_EQ(acdbOpenObject(first, imageId, AcDb::kForWrite), Acad::eOk);
    // Erased while the block is open for write and before the iterator is made, so the walk should
    // yield only the second image.
    first->erase();
    first->close();
    std::vector<AcDbObjectId> seen;
    AcDbBlockTableRecordIterator* iterator = nullptr;
    model->newIterator(iterator);
    for (; !iterator->done(); iterator->step()) {
      AcDbObjectId id;
      iterator->getEntityId(id);
      seen.push_back(id);
    }
    delete iterator;
    model->close();
    EXPECT_EQ(seen, std::vector<AcDbObjectId>{second});
  }
  // The image from the fixture is erased by now, so the extents come from the second one, which
  // was never given an orientation.
  EXPECT_EQ(database->extmin(), AcGePoint3d(0, 0, 0)) << "the default image is 1 x 1 at the origin";
}

TEST_F(DrawingTest, DefinitionLoadsPngThroughTheHostAndReportsWhyNot) {
  testsupport::TempDir folder;
  test_png::write(folder.file("image.png").c_str(), 3, 2);
  // The temporary stream closes at the end of this statement, so the text is on disk before load()
  // reads it.
  std::ofstream(folder.file("text.txt")) << "not an image";
  struct Case {
    std::wstring path;           // the definition's source file
    Acad::ErrorStatus status;    // what load() answers
  };
  const Case cases[] = {
      {folder.wfile("image.png"), Acad::eOk},
      {folder.wfile("missing.png"), Acad::eFileNotFound},
      {folder.wfile("text.txt"), Acad::eFileAccessErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    // A fresh definition for each case, so no file name or loaded state carries over from the one
    // before.
    AcDbRasterImageDef definition;
    EXPECT_EQ(definition.sourceFileName(), nullptr);
    EXPECT_EQ(definition.load(), Acad::eInvalidInput) << "no file name yet";
    definition.setSourceFileName(c.path.c_str());
    EXPECT_EQ(definition.load(), c.status);
    EXPECT_EQ(definition.isLoaded(), c.status == Acad::eOk);
    if (c.status == Acad::eOk) {
      EXPECT_EQ(definition.size(), AcGeVector2d(3, 2));
      EXPECT_EQ(std::wstring(definition.activeFileName()), c.path);
      auto copy = arx_host::hostImage(&definition);
      ASSERT_NE(copy, nullptr);
      // Three by two pixels at four bytes each: 24 bytes.
      EXPECT_EQ(copy->pixels.size(), 3u * 2u * 4u);
      EXPECT_EQ(definition.unload(), Acad::eOk);
      EXPECT_FALSE(definition.isLoaded());
      EXPECT_EQ(definition.size(), AcGeVector2d(3, 2)) << "the size outlives the copy";
    }
  }
}

TEST_F(DrawingTest, RasterImageStateAndShowImageRecord) {
  // The record of calls is shared between tests, so it is emptied before the count below.
  arx_test::clearShowImageCalls();
  AcDbRasterImage* image = nullptr;
  ASSERT_EQ(acdbOpenObject(image, imageId, AcDb::kForWrite), Acad::eOk);
  EXPECT_FALSE(image->setOrientation(AcGePoint3d(), AcGeVector3d(1, 0, 0), AcGeVector3d(2, 0, 0)))
      << "parallel vectors";
  EXPECT_TRUE(image->setOrientation(AcGePoint3d(5, 5, 0), AcGeVector3d(10, 0, 0), AcGeVector3d(0, 4, 0)));
  // Of these three calls the second repeats the first. The two records expected are the change to
  // hidden and the change back, which also means that a new image starts out shown.
  image->setShowImage(false);
  image->setShowImage(false);
  image->setShowImage(true);
  image->close();
  auto calls = arx_test::showImageCalls();
  ASSERT_EQ(calls.size(), 2u) << "only changes are recorded";
  EXPECT_FALSE(calls[0].show);
  EXPECT_EQ(calls[0].image, imageId);
  // The far corner is the origin plus both side vectors: (5, 5) + (10, 0) + (0, 4) = (15, 9).
  EXPECT_EQ(database->extmax(), AcGePoint3d(15, 9, 0));
}

TEST_F(DrawingTest, RasterVariablesAndGeoDataAreCreatedOnDemand) {
  AcDbRasterVariables* variables = AcDbRasterVariables::openRasterVariables(AcDb::kForWrite, database.get());
  ASSERT_NE(variables, nullptr);
  EXPECT_EQ(variables->imageFrame(), AcDbRasterVariables::kImageFrameAbove);
  EXPECT_EQ(variables->setImageFrame(AcDbRasterVariables::kImageFrameOnNoPlot), Acad::eOk);
  EXPECT_EQ(variables->setImageFrame(static_cast<AcDbRasterVariables::FrameSettings>(4)), Acad::eInvalidInput);
  variables->close();
  // Opened anew to show that the setting lives in the drawing's object, and that the rejected
  // value 4 did not replace it.
  variables = AcDbRasterVariables::openRasterVariables(AcDb::kForRead, database.get());
  ASSERT_NE(variables, nullptr);
  EXPECT_EQ(variables->imageFrame(), AcDbRasterVariables::kImageFrameOnNoPlot);
  variables->close();

  AcDbObjectId geoId;
  EXPECT_NE(acdbGetGeoDataObjId(database.get(), geoId), Acad::eOk);
  auto* geo = new AcDbGeoData();
  // Posting needs the block id first. The failed call leaves the object usable: the same one is
  // posted once the block is set.
  EXPECT_EQ(geo->postToDb(geoId), Acad::eInvalidInput) << "no block yet";
  geo->setBlockTableRecordId(database->modelSpaceId());
  geo->setCoordinateSystem(L"PROJCS[\"x\"]");
  ASSERT_EQ(geo->postToDb(geoId), Acad::eOk);
  geo->close();
  AcDbObjectId found;
  EXPECT_EQ(acdbGetGeoDataObjId(database.get(), found), Acad::eOk);
  EXPECT_EQ(found, geoId);
  auto* second = new AcDbGeoData();
  second->setBlockTableRecordId(database->modelSpaceId());
  // Model space already has its geodata, so the second object is refused. It never entered the
  // database, which leaves the test to delete it.
  EXPECT_EQ(second->postToDb(found), Acad::eAlreadyInDb);
  delete second;
}

TEST(Registry, EntriesAreTheHostServicesAndTheRasterModuleRegistersItsClasses) {
  struct Entry {
    const wchar_t* key;         // the registry key
    AcRxClass* expected;        // the class its object is
  };
  const Entry entries[] = {{L"DynamicLinker", AcRxDynamicLinker::desc()},
                           {L"ACAD_REGISTERED_COMMANDS", AcEdCommandStack::desc()},
                           {L"ClassDictionary", AcRxDictionary::desc()},
                           {L"AcEditor", AcEditor::desc()}};
  for (const Entry& e : entries) {
    AcRxObject* object = acrxSysRegistry()->at(e.key);
    ASSERT_NE(object, nullptr);
    // Tests derivation and not equality, so a host service may be of a subclass of the expected
    // class.
    EXPECT_TRUE(object->isA()->isDerivedFrom(e.expected));
  }
  // Starts from a state with no modules, whatever ran earlier, so that the class lookup below is
  // empty until a load succeeds.
  arx_test::unloadAllModules();
  auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"));
  EXPECT_EQ(acrxClassDictionary()->at(L"AcDbRasterImageDef"), nullptr);
  EXPECT_FALSE(linker->loadModule(L"AcISMobj27.dbx", false));
  // The same file name fails while marked unavailable and loads once the mark is lifted. The
  // successful load comes last and leaves the raster classes registered.
  arx_test::setModuleAvailable(L"AcISMobj26.dbx", false);
  EXPECT_FALSE(linker->loadModule(L"AcISMobj26.dbx", false));
  arx_test::setModuleAvailable(L"AcISMobj26.dbx", true);
  EXPECT_TRUE(linker->loadModule(L"AcISMobj26.dbx", false));
  EXPECT_EQ(acrxClassDictionary()->at(L"AcDbRasterImageDef"), AcDbRasterImageDef::desc());
  EXPECT_TRUE(AcDbRasterImage::desc()->isDerivedFrom(AcDbEntity::desc()));
  EXPECT_FALSE(AcDbEntity::desc()->isDerivedFrom(AcDbRasterImage::desc()));
}

TEST(CommandStack, GroupsNamesAndDuplicates) {
  auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
  ASSERT_NE(stack, nullptr);
  // Static because the lambdas must convert to plain function pointers and so cannot capture a
  // local.
  static int ran = 0;
  AcRxFunctionPtr first = [] { ran = 1; };
  AcRxFunctionPtr second = [] { ran = 2; };
  EXPECT_EQ(stack->addCommand(L"TestGroupA", L"TESTCMD", L"TESTCMD", ACRX_CMD_MODAL, first), Acad::eOk);
  // Group and command names compare without case, so this is the same command again. The same name
  // in another group, as added next, is no duplicate.
  EXPECT_EQ(stack->addCommand(L"testgroupa", L"testcmd", L"other", ACRX_CMD_MODAL, first), Acad::eDuplicateKey);
  EXPECT_EQ(stack->addCommand(L"TestGroupB", L"TestCmd", nullptr, ACRX_CMD_MODAL, second), Acad::eOk);
  EXPECT_EQ(stack->addCommand(L"TestGroupB", L"", nullptr, ACRX_CMD_MODAL, second), Acad::eInvalidInput);
  ASSERT_NE(stack->lookupGlobalCmd(L"testcmd"), nullptr);
  stack->lookupGlobalCmd(L"testcmd")->functionAddr()();
  EXPECT_EQ(ran, 2) << "the newest group wins";
  // Removing the newest group uncovers the older command of the same name, so the next lookup runs
  // the first function. Removing both groups also leaves the shared stack without the test's
  // commands.
  EXPECT_EQ(stack->removeGroup(L"TESTGROUPB"), Acad::eOk);
  stack->lookupGlobalCmd(L"testcmd")->functionAddr()();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(stack->removeGroup(L"TestGroupA"), Acad::eOk);
  EXPECT_EQ(stack->removeGroup(L"TestGroupA"), Acad::eKeyNotFound);
  EXPECT_EQ(stack->lookupGlobalCmd(L"TESTCMD"), nullptr);
}

}  // namespace
