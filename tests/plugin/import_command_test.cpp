// The import command's dialog and what it leaves in the drawing: the dialog
// asks for a .sid file with its filters, title and flags; a cancel prints one
// line; an import leaves one definition, one entity tied to it by a
// definition link, shown unaligned, and the same file imported again leaves
// one definition that both entities use.
#include "dbdict.h"
#include "imgdef.h"
#include "lti/lti_test_hooks.h"
#include "os/dialog_answers.h"
#include "os/open_file_dialog.h"
#include "plugin_host.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Drives the MRSIDIMPORT and MRSIDINFO commands inside an in-process plug-in host and checks the
// lines they print, the dialog they raise and the objects they leave in the drawing. A test queues
// the dialog's answer first, then runs the command, then compares the lines taken from the host.
// The later fixtures are parameterized: one arms a fault in the decoder before the open, the other
// writes files that the decoder refuses. Expected lines are built from the parameter and the
// temporary path, so whole messages are compared, in order.
class ImportCommand : public testsupport::PluginHost {
 protected:
  testsupport::TempDir dir;
};

TEST_F(ImportCommand, AsksForASidFileAndStopsWhenCancelled) {
  newDrawing();
  // Drops what opening the drawing printed, so the comparison below sees the command's lines
  // alone.
  takeLines();
  os_host::queueDialogCancel();
  run(L"MRSIDIMPORT");
  EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"MrSID Import: No file selected."}));
  const os_test::DialogRecord dialog = os_test::lastDialog();
  EXPECT_EQ(dialog.title, L"Select MrSID File");
  using Filter = std::pair<std::wstring, std::wstring>;
  // The order counts: the filter index below is 1-based, so 1 preselects the *.sid entry.
  EXPECT_EQ(dialog.filters,
            (std::vector<Filter>{{L"MrSID Files (*.sid)", L"*.sid"}, {L"All Files (*.*)", L"*.*"}}));
  EXPECT_EQ(dialog.filterIndex, 1u);
  // Compared for equality, so an added flag fails as well as a lost one. OFN_NOCHANGEDIR keeps
  // browsing from moving the process's current directory.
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
  // The key comes from the file name with its dot turned into an underscore: city.sid gives
  // MrSID_city_sid.
  EXPECT_EQ(dictionary->getAt(L"MrSID_city_sid", definitionId), Acad::eOk);
  dictionary->close();

  AcDbRasterImageDef* definition = nullptr;
  ASSERT_EQ(acdbOpenObject(definition, definitionId, AcDb::kForRead), Acad::eOk);
  // Held by value, because the links are compared after the definition is closed.
  const auto links = definition->persistentReactors();
  EXPECT_TRUE(definition->isLoaded());
  definition->close();
  // Stops here on a wrong count, since links[i] below is indexed by the image's position.
  ASSERT_EQ(links.size(), 2u);
  for (std::size_t i = 0; i < images.size(); ++i) {
    AcDbRasterImage* image = nullptr;
    ASSERT_EQ(acdbOpenObject(image, images[i], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(image->imageDefId(), definitionId);
    // Pairs by position: the first image must own the first link on the definition, the second
    // image the second.
    EXPECT_EQ(image->reactorId(), links[i]);
    EXPECT_TRUE(image->isSetDisplayOpt(AcDbRasterImage::kShow));
    EXPECT_TRUE(image->isSetDisplayOpt(AcDbRasterImage::kShowUnAligned));
    image->close();
  }
}

// A fault inside the decoder while a command opens the file fails that
// command's open as an unreadable file does, names the file once, and the
// same command runs again as usual.
struct CommandFault {
  const char* name;
  const wchar_t* command;
  lti_test::Fault kind;
  // Zero in the AccessViolation rows, which still report C0000005; the RaisedException rows report
  // this code in hex.
  std::uint32_t code;
  // "%ls" is a plain marker that the test replaces itself, not a printf format.
  std::vector<std::wstring> failure;  // what the command prints; the file's path follows "%ls"
  const wchar_t* reported;
};

// PluginHost already brings the gtest fixture base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class CommandDecoderFault : public testsupport::PluginHost, public ::testing::WithParamInterface<CommandFault> {
 protected:
  // Disarms the decoder before the host goes down, also when an assertion ended the test early, so
  // that no armed fault reaches the next test.
  void TearDown() override {
    lti_test::resetFailures();
    PluginHost::TearDown();
  }
  void runOn(const std::wstring& path) {
    os_host::queueDialogAnswer(path);
    run(GetParam().command);
  }
  testsupport::TempDir dir;
};

TEST_P(CommandDecoderFault, FailsTheOpenNamesTheFileOnceAndTheNextRunWorks) {
  AcApDocument* document = newDrawing();
  const std::wstring sid = testsupport::writePatternSid(dir, "city.sid", 40, 30, 3);
  takeLines();
  // Armed for one open of this path, after the file is written. It is an assertion because without
  // the fault the rest would test nothing.
  ASSERT_TRUE(lti_test::faultNextOpens(sid, 1, GetParam().kind, GetParam().code));
  runOn(sid);
  std::vector<std::wstring> expected;
  for (std::wstring line : GetParam().failure) {
    // Import's failure lines have no marker and pass through unchanged; in Info's line the
    // marker's 3 characters give way to the path.
    if (const auto at = line.find(L"%ls"); at != std::wstring::npos) line.replace(at, 3, sid);
    expected.push_back(line);
  }
  // The decoder's line comes after the command's own, and the exact comparison also proves it is
  // printed once.
  expected.push_back(L"Veltrane: the decoder failed on " + sid + L" (exception 0x" + GetParam().reported +
                     L"); deep zoom is off for this image.");
  EXPECT_EQ(takeLines(), expected);
  EXPECT_TRUE(modelSpaceImages(document->database()).empty());
  // The failed open must still release the document lock, or later commands would find it held.
  EXPECT_EQ(arx_test::documentLockDepth(document), 0);

  // Nothing is reset in between: the single armed fault is spent, so this run must open the same
  // file normally.
  runOn(sid);
  const auto lines = takeLines();
  // Without this, a command that printed nothing would pass the loop below.
  ASSERT_FALSE(lines.empty());
  for (const std::wstring& line : lines) {
    EXPECT_EQ(line.find(L"decoder failed"), std::wstring::npos);
    EXPECT_EQ(line.find(L"Error"), std::wstring::npos);
  }
}

const std::vector<std::wstring> kInfoFailure{
    L"MrSID Info: cannot open %ls: Failed to open MrSID file: the decoder faulted"};
const std::vector<std::wstring> kImportFailure{L"MrSID Import: Error occurred.",
                                               L"MrSID Import: Failed with error code 3."};

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandDecoderFault,
    ::testing::Values(
        CommandFault{"InfoProcessorFault", L"MRSIDINFO", lti_test::Fault::AccessViolation, 0, kInfoFailure, L"C0000005"},
        CommandFault{"InfoRaised", L"MRSIDINFO", lti_test::Fault::RaisedException, 0xE0001234, kInfoFailure, L"E0001234"},
        CommandFault{"ImportProcessorFault", L"MRSIDIMPORT", lti_test::Fault::AccessViolation, 0, kImportFailure,
                     L"C0000005"},
        CommandFault{"ImportRaised", L"MRSIDIMPORT", lti_test::Fault::RaisedException, 0xC0000094, kImportFailure,
                     L"C0000094"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the decoder refuses: both commands name it and say in words what
// is wrong with it before their usual lines.
struct RefusedFile {
  const char* name;
  // A function rather than a path, because the parameters are built before the fixture's temporary
  // directory exists.
  std::function<std::wstring(const testsupport::TempDir&)> make;  // writes the file, returns its path
  const wchar_t* what;                                             // the words after "the file "
  unsigned status;                                                  // the decoder's status
};

// The temporary stream closes at the end of its statement, so the bytes are on disk before the
// path is returned. Binary mode keeps line-end bytes as given.
std::wstring writeBytes(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir.file(name), std::ios::binary) << bytes;
  return dir.wfile(name);
}

class RefusedSidFile : public testsupport::PluginHost, public ::testing::WithParamInterface<RefusedFile> {
 protected:
  // For the empty file, Info's line ends "the file is empty (decoder status 1002).".
  std::wstring explained(const wchar_t* prefix, const std::wstring& path) const {
    return std::wstring(prefix) + L"cannot open " + path + L": the file " + GetParam().what + L" (decoder status " +
           std::to_wstring(GetParam().status) + L").";
  }
  testsupport::TempDir dir;
};

TEST_P(RefusedSidFile, ImportAndInfoNameTheFileAndSayWhatIsWrong) {
  newDrawing();
  const std::wstring path = GetParam().make(dir);
  takeLines();
  import(path);
  // Import adds its two usual failure lines after the explanation, while Info below prints the
  // explanation alone.
  EXPECT_EQ(takeLines(), (std::vector<std::wstring>{explained(L"MrSID Import: ", path), L"MrSID Import: Error occurred.",
                                                    L"MrSID Import: Failed with error code 3."}));
  os_host::queueDialogAnswer(path);
  run(L"MRSIDINFO");
  EXPECT_EQ(takeLines(), (std::vector<std::wstring>{explained(L"MrSID Info: ", path)}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedSidFile,
    ::testing::Values(
        RefusedFile{"Empty", [](const testsupport::TempDir& d) { return writeBytes(d, "empty.sid", ""); }, L"is empty",
                    1002},
        RefusedFile{"PngRenamed",
                    [](const testsupport::TempDir& d) {
                      // The length 16 is needed because the literal holds NULs: without it the
                      // string would end after the first 8 bytes. With the 64 zeros the file is 80
                      // bytes long.
                      return writeBytes(d, "photo.sid", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) +
                                                            std::string(64, '\0'));
                    },
                    L"is not a .sid file (it does not begin with \"msid\")", 1003},
        RefusedFile{"CutAfter300Bytes",
                    [](const testsupport::TempDir& d) {
                      const std::wstring sid = testsupport::writePatternSid(d, "cut.sid", 300, 200, 3);
                      // Here 300 counts bytes, not pixels: the start of a valid file stays, but
                      // the tile index it points to is gone.
                      std::filesystem::resize_file(std::filesystem::path(sid), 300);
                      return sid;
                    },
                    L"claims a size beyond what the file holds, or is truncated: its tile index lies past the end",
                    1013},
        RefusedFile{"UnknownVersion",
                    [](const testsupport::TempDir& d) {
                      // Starts with "msid" to get past the signature check that stops the PNG, so
                      // the refusal is about the version.
                      return writeBytes(d, "later.sid", "msid and then nothing a decoder can read");
                    },
                    L"is a .sid file of a version this decoder does not read", 1004}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
