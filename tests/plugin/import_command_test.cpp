// The import command's dialog and what it leaves in the drawing: the dialog
// asks for a .sid file with its filters, title and flags; a cancel prints one
// line; an import leaves one definition, one entity tied to it by a
// definition link, shown unaligned, and the same file imported again leaves
// one definition that both entities use.
#include "arx/dictionary.h"
#include "arx/raster_image_def.h"
#include "os/dialog_answers.h"
#include "os/open_file_dialog.h"
#include "plugin_host.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

namespace {

class ImportCommand : public testsupport::PluginHost {
 protected:
  testsupport::TempDir dir;
};

TEST_F(ImportCommand, AsksForASidFileAndStopsWhenCancelled) {
  newDrawing();
  takeLines();
  os_host::queueDialogCancel();
  run(L"MRSIDIMPORT");
  EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"MrSID Import: No file selected."}));
  const os_test::DialogRecord dialog = os_test::lastDialog();
  EXPECT_EQ(dialog.title, L"Select MrSID File");
  using Filter = std::pair<std::wstring, std::wstring>;
  EXPECT_EQ(dialog.filters,
            (std::vector<Filter>{{L"MrSID Files (*.sid)", L"*.sid"}, {L"All Files (*.*)", L"*.*"}}));
  EXPECT_EQ(dialog.filterIndex, 1u);
  EXPECT_EQ(dialog.flags, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR);
}

TEST_F(ImportCommand, TheSameFileTwiceLeavesOneDefinitionThatBothImagesUseAndLink) {
  AcApDocument* document = newDrawing();
  const std::wstring sid = testsupport::writePatternSid(dir, "city.sid", 40, 30, 3);
  import(sid);
  import(sid);
  const auto images = modelSpaceImages(document->database());
  ASSERT_EQ(images.size(), 2u);

  AcDbDictionary* dictionary = nullptr;
  ASSERT_EQ(acdbOpenObject(dictionary, AcDbRasterImageDef::imageDictionary(document->database()), AcDb::kForRead),
            Acad::eOk);
  AcDbObjectId definitionId;
  EXPECT_EQ(dictionary->numEntries(), 1u);
  EXPECT_EQ(dictionary->getAt(L"MrSID_city_sid", definitionId), Acad::eOk);
  dictionary->close();

  AcDbRasterImageDef* definition = nullptr;
  ASSERT_EQ(acdbOpenObject(definition, definitionId, AcDb::kForRead), Acad::eOk);
  const auto links = definition->persistentReactors();
  EXPECT_TRUE(definition->isLoaded());
  definition->close();
  ASSERT_EQ(links.size(), 2u);
  for (std::size_t i = 0; i < images.size(); ++i) {
    AcDbRasterImage* image = nullptr;
    ASSERT_EQ(acdbOpenObject(image, images[i], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(image->imageDefId(), definitionId);
    EXPECT_EQ(image->reactorId(), links[i]);
    EXPECT_TRUE(image->isSetDisplayOpt(AcDbRasterImage::kShow));
    EXPECT_TRUE(image->isSetDisplayOpt(AcDbRasterImage::kShowUnAligned));
    image->close();
  }
}

}  // namespace
