// Saving and opening drawings.
#include "arx_fixture.h"

#include "arx/host_drawing_file.h"
#include "arx/host_views.h"
#include "temp_dir.h"

#include <fstream>
#include <sstream>

namespace {

class DrawingFileTest : public DrawingTest {
 protected:
  // Must stay declared before the two paths, because members are initialized in declaration order
  // and both paths are built from it.
  testsupport::TempDir folder;                            // private to this test: tests run in parallel
  std::string path = folder.file("drawing.vdwg");         // the file written
  // The same file as path: the host functions take the wide form, the standard streams here the
  // narrow one.
  std::wstring widePath = folder.wfile("drawing.vdwg");
};

TEST_F(DrawingFileTest, RoundTripKeepsObjectsReferencesAndState) {
  AcDbObjectId dictionaryId, definitionId, linkId, geoId;
  ASSERT_EQ(AcDbRasterImageDef::createImageDictionary(database.get(), dictionaryId), Acad::eOk);
  AcDbDictionary* dictionary = nullptr;
  ASSERT_EQ(acdbOpenObject(dictionary, dictionaryId, AcDb::kForWrite), Acad::eOk);
  auto* definition = new AcDbRasterImageDef();
  // The backslashes and quotes check that the file format escapes text properly. The coordinate
  // system below contains quotes for the same reason.
  definition->setSourceFileName(L"C:\\maps\\city \"old\".sid");
  dictionary->setAt(L"MrSID_city_sid", definition, definitionId);
  // The link ties the objects together in several directions: the image owns it, the definition
  // lists it as a reactor, and the image refers to both. Reading must restore each reference,
  // whatever order the objects are stored in.
  auto* link = new AcDbRasterImageDefReactor();
  link->setOwnerId(imageId);
  database->addAcDbObject(linkId, link);
  definition->addPersistentReactor(linkId);
  definition->close();
  link->close();
  dictionary->close();
  AcDbRasterImage* image = nullptr;
  ASSERT_EQ(acdbOpenObject(image, imageId, AcDb::kForWrite), Acad::eOk);
  image->setImageDefId(definitionId);
  image->setReactorId(linkId);
  // 0.1 has no exact binary form, so the exact comparison after reading holds only if enough
  // digits were written.
  image->setOrientation(AcGePoint3d(1, 2, 0), AcGeVector3d(30, 0, 0), AcGeVector3d(0, 0.1, 0));
  image->setFade(25);
  image->close();
  auto* geo = new AcDbGeoData();
  geo->setBlockTableRecordId(database->modelSpaceId());
  geo->setCoordinateSystem(L"PROJCS[\"WGS 84 / UTM zone 33N\"]");
  geo->setDesignPoint(AcGePoint3d(1.5, 2.25, 0));
  ASSERT_EQ(geo->postToDb(geoId), Acad::eOk);
  geo->close();
  arx_host::setLayout(database.get(), L"Sheet 2", true);

  std::wstring error;
  ASSERT_TRUE(arx_host::saveDrawing(database.get(), widePath, error)) << error.size();
  std::unique_ptr<AcDbDatabase> copy = arx_host::readDrawing(widePath, error);
  ASSERT_NE(copy, nullptr) << std::string(error.begin(), error.end());

  // Ids of the original database mean nothing in the copy, so everything is looked up again from
  // the copy's own dictionary and model space.
  AcDbObjectId copiedDictionary = AcDbRasterImageDef::imageDictionary(copy.get());
  ASSERT_FALSE(copiedDictionary.isNull());
  AcDbDictionary* copiedDefs = nullptr;
  ASSERT_EQ(acdbOpenObject(copiedDefs, copiedDictionary, AcDb::kForRead), Acad::eOk);
  AcDbObjectId copiedDefinitionId;
  ASSERT_EQ(copiedDefs->getAt(L"MrSID_city_sid", copiedDefinitionId), Acad::eOk);
  copiedDefs->close();
  AcDbRasterImageDef* copiedDefinition = nullptr;
  ASSERT_EQ(acdbOpenObject(copiedDefinition, copiedDefinitionId, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(std::wstring(copiedDefinition->sourceFileName()), L"C:\\maps\\city \"old\".sid");
  // No active file name was set, and it must come back as null, not as an empty string.
  EXPECT_EQ(copiedDefinition->activeFileName(), nullptr) << "none stays none";
  ASSERT_EQ(copiedDefinition->persistentReactors().size(), 1u);
  AcDbObjectId copiedLinkId = copiedDefinition->persistentReactors()[0];
  copiedDefinition->close();

  AcDbBlockTableRecord* model = nullptr;
  ASSERT_EQ(acdbOpenObject(model, copy->modelSpaceId(), AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(model->entityIds().size(), 1u);
  AcDbRasterImage* copiedImage = nullptr;
  ASSERT_EQ(acdbOpenObject(copiedImage, model->entityIds()[0], AcDb::kForRead), Acad::eOk);
  model->close();
  EXPECT_EQ(copiedImage->imageDefId(), copiedDefinitionId);
  EXPECT_EQ(copiedImage->reactorId(), copiedLinkId);
  EXPECT_EQ(copiedImage->fade(), 25);
  AcGePoint3d origin;
  AcGeVector3d u, v;
  copiedImage->getOrientation(origin, u, v);
  EXPECT_EQ(origin, AcGePoint3d(1, 2, 0));
  EXPECT_EQ(v, AcGeVector3d(0, 0.1, 0)) << "numbers survive exactly";
  EXPECT_EQ(copiedImage->layer(), L"0");
  AcDbObjectId linkOwner;
  AcDbObject* copiedLink = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(copiedLink, copiedLinkId, AcDb::kForRead), Acad::eOk);
  // The owner is compared with the copied image, which shows that the reference was moved over to
  // the new database.
  EXPECT_EQ(copiedLink->ownerId(), copiedImage->objectId());
  copiedLink->close();
  copiedImage->close();

  AcDbObjectId copiedGeo;
  ASSERT_EQ(acdbGetGeoDataObjId(copy.get(), copiedGeo), Acad::eOk);
  AcDbGeoData* geoCopy = nullptr;
  ASSERT_EQ(acdbOpenObject(geoCopy, copiedGeo, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(std::wstring(geoCopy->coordinateSystem()), L"PROJCS[\"WGS 84 / UTM zone 33N\"]");
  EXPECT_EQ(geoCopy->designPoint(), AcGePoint3d(1.5, 2.25, 0));
  geoCopy->close();
  EXPECT_FALSE(copy->tilemode());
  EXPECT_EQ(arx_host::currentLayoutName(copy.get()), L"Sheet 2");
}

TEST_F(DrawingFileTest, ErasedObjectsAreNotSavedAndReferencesToThemDangle) {
  auto* link = new AcDbRasterImageDefReactor();
  AcDbObjectId linkId;
  database->addAcDbObject(linkId, link);
  // The link is erased before the image is pointed at it, so the saved reference has no saved
  // object behind it.
  link->erase();
  link->close();
  AcDbRasterImage* image = nullptr;
  ASSERT_EQ(acdbOpenObject(image, imageId, AcDb::kForWrite), Acad::eOk);
  image->setReactorId(linkId);
  image->close();
  std::wstring error;
  ASSERT_TRUE(arx_host::saveDrawing(database.get(), widePath, error));
  auto copy = arx_host::readDrawing(widePath, error);
  ASSERT_NE(copy, nullptr);
  AcDbBlockTableRecord* model = nullptr;
  ASSERT_EQ(acdbOpenObject(model, copy->modelSpaceId(), AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(image, model->entityIds()[0], AcDb::kForRead), Acad::eOk);
  model->close();
  // The reference is kept and not cleared to null. Only opening it shows that the object is gone,
  // with eWasErased.
  EXPECT_FALSE(image->reactorId().isNull());
  AcDbObject* gone = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(gone, image->reactorId(), AcDb::kForRead), Acad::eWasErased);
  image->close();
}

TEST_F(DrawingFileTest, DamagedFilesAreRefusedWithTheLine) {
  std::wstring error;
  ASSERT_TRUE(arx_host::saveDrawing(database.get(), widePath, error));
  std::stringstream whole;
  whole << std::ifstream(path).rdbuf();
  // The intact text stays unchanged, and each damaged version is made from a copy or a part of it.
  std::string good = whole.str();
  struct Damage {
    const char* what;            // the damage done
    std::string text;            // the damaged file
    const char* mentions;        // a part of the error message
  };
  std::string wrongKind = good;
  wrongKind.replace(wrongKind.find("\n b "), 4, "\n i ");
  std::string unknownClass = good;
  // The line break in the search keeps longer names such as AcDbBlockTableRecord from matching.
  // Only the 14 letters of the name are replaced, so the break itself remains.
  unknownClass.replace(unknownClass.find("AcDbBlockTable\n"), 14, "AcDbNoSuchThing");
  // The last case erases the first " h " item after the first "object", up to and including its
  // line break. The length is the position of the break minus the start, plus 1.
  const Damage cases[] = {
      {"not a drawing", "hello\n", "line 1"},
      {"cut short", good.substr(0, good.rfind("end\n")), "ends inside a record"},
      {"cut mid-line", good.substr(0, good.size() / 2), "line "},
      {"wrong item kind", wrongKind, "line 9: expected an item of kind b"},
      {"unknown class", unknownClass, "unknown class AcDbNoSuchThing"},
      {"missing field", std::string(good).erase(good.find(" h ", good.find("object")), good.find('\n', good.find(" h ", good.find("object"))) - good.find(" h ", good.find("object")) + 1), "expected"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before readDrawing opens it.
    std::ofstream(path, std::ios::trunc) << c.text;
    // Without this, a message left from the previous case could satisfy the search below.
    error.clear();
    EXPECT_EQ(arx_host::readDrawing(widePath, error), nullptr);
    // Each wide character is cut to a char, which is enough for the plain ASCII fragments searched
    // for.
    std::string narrow(error.begin(), error.end());
    EXPECT_NE(narrow.find(c.mentions), std::string::npos) << narrow;
  }
}

}  // namespace
