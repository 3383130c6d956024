// MrSIDDocReactor in the host: the restore when a drawing becomes current,
// under a write lock released on every path; link repairs reported only when
// made, and made once; a fault contained by the guard.
#include "dbdict.h"
#include "arx/host_drawing_file.h"
#include "imgdef.h"
#include "lti/lti_test_hooks.h"
#include "abandoned_memory.h"
#include "plugin_host.h"
#include "session/document_reactor.h"
#include "session/session_registry.h"
#include "session/sid_path.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using testsupport::idText;

// Only the text after the last period counts, compared without regard to case. So "a.b.Sid" passes
// on its last part, "city.sid.png" fails because that part is png, and "sid" fails because it has
// no period at all.
TEST(SidPath, ExtensionFromTheLastPeriodInAnyCase) {
  EXPECT_TRUE(isSidPath(L"/maps/city.sid"));
  EXPECT_TRUE(isSidPath(L"C:\\MAPS\\CITY.SID"));
  EXPECT_TRUE(isSidPath(L"a.b.Sid"));
  EXPECT_FALSE(isSidPath(L"city.sidv"));
  EXPECT_FALSE(isSidPath(L"city.sid.png"));
  EXPECT_FALSE(isSidPath(L"sid"));
  EXPECT_FALSE(isSidPath(L""));
}

// An empty active name is passed over just like a null one, so the source name stands in for both.
// EXPECT_STREQ compares the text, while the last case compares pointers, because there the result
// itself must be null.
TEST(SidPath, ActiveNameFirstThenSourceName) {
  EXPECT_STREQ(definitionPath(L"/a.sid", L"/b.sid"), L"/a.sid");
  EXPECT_STREQ(definitionPath(L"", L"/b.sid"), L"/b.sid");
  EXPECT_STREQ(definitionPath(nullptr, L"/b.sid"), L"/b.sid");
  EXPECT_EQ(definitionPath(nullptr, nullptr), nullptr);
}

// The reactor linked into this program, with the registry of this program.
TEST(DocumentDestroyed, DropsTheSessionsOfThatDrawingOnly) {
  arx_test::setCommandLineEcho(false);
  testsupport::TempDir dir;
  const std::wstring sid = testsupport::writePatternSid(dir, "a.sid", 32, 16, 3);
  // Appends a bare raster image to the drawing's model space and returns its id. The image names
  // no file, which is enough here because registerSession is handed the path and the placement
  // directly. Entity and space are both closed again so that later opens are not refused.
  auto imageIn = [](AcApDocument* document) {
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(acdbOpenObject(space, document->database()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* image = new AcDbRasterImage();
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, image), Acad::eOk);
    image->close();
    space->close();
    return id;
  };
  AcApDocument* closing = arx_host::createDocument(std::make_unique<AcDbDatabase>());
  AcApDocument* staying = arx_host::createDocument(std::make_unique<AcDbDatabase>());
  const AcDbObjectId closingImage = imageIn(closing), stayingImage = imageIn(staying);
  SessionRegistry& registry = SessionRegistry::instance();
  // The axes are as long as the file's pixel size, 32 by 16, so one drawing unit is one pixel.
  const AcGeVector3d u(32, 0, 0), v(0, 16, 0);
  ASSERT_TRUE(registry.registerSession(closingImage, sid, AcGePoint3d::kOrigin, u, v));
  ASSERT_TRUE(registry.registerSession(stayingImage, sid, AcGePoint3d::kOrigin, u, v));

  MrSIDDocReactor reactor;
  // A null document must match no drawing. The session of the closing drawing has to survive this
  // call, or the check after the next one would prove nothing.
  reactor.documentToBeDestroyed(nullptr);
  EXPECT_TRUE(registry.hasSession(closingImage));
  // Called by hand while the drawing is still open, so the session can only have gone through the
  // reactor's own work and not through the drawing being closed.
  reactor.documentToBeDestroyed(closing);
  EXPECT_FALSE(registry.hasSession(closingImage));
  EXPECT_TRUE(registry.hasSession(stayingImage));

  // The registry is one for the whole program. The session left over would reach the following
  // tests, so it is dropped here, while its drawing still exists.
  registry.clearAll();
  arx_host::closeAllDocuments();
}

// Each test starts with one drawing that holds one imported .sid image. A test then damages or
// reopens that drawing, makes it current, and judges the restore by the printed lines, the lock
// depth and what a saved copy contains.
class DocumentActivation : public testsupport::PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    first = newDrawing();
    sid = testsupport::writePatternSid(dir, "city.sid", 64, 48, 3);
    import(sid);
    images = modelSpaceImages(first->database());
    ASSERT_EQ(images.size(), 1u);
    // Takes away what the import printed, so that the tests can compare the lines of an activation
    // exactly.
    takeLines();
  }

  // Another drawing becomes current, then the first one again.
  void switchAwayAndBack() {
    // Creating a drawing also makes it current, so the first call needs no activation of its own.
    // Later calls reuse the same second drawing.
    if (second == nullptr)
      second = newDrawing();
    else
      arx_host::activateDocument(second);
    // This activation is the one under test: it runs the restore on the first drawing.
    arx_host::activateDocument(first);
  }

  // Erases the image's definition link, as a drawing written without it reads.
  void breakLink(AcDbObjectId imageId) {
    // Held to the end of the function. The ASSERT macros return early, and the lock must be given
    // back on those paths too, or the depth checks in the tests would count it.
    DocumentLockForTest lock(first);
    AcDbRasterImage* image = nullptr;
    ASSERT_EQ(acdbOpenObject(image, imageId, AcDb::kForRead), Acad::eOk);
    // The image is only read for the id of its link object and closed again. What gets erased is
    // that object, not the image or its definition.
    const AcDbObjectId reactorId = image->reactorId();
    image->close();
    AcDbObject* reactor = nullptr;
    ASSERT_EQ(acdbOpenAcDbObject(reactor, reactorId, AcDb::kForWrite), Acad::eOk);
    reactor->erase();
    reactor->close();
  }

  // How many definition links a saved copy of the drawing holds.
  int savedLinks() {
    // The narrow and the wide name below are the same file. Every call writes it anew, so the
    // count is that of the drawing as it stands now.
    const std::string path = dir.file("count.dwg");
    std::wstring error;
    EXPECT_TRUE(arx_host::saveDrawing(first->database(), dir.wfile("count.dwg"), error));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    int count = 0;
    // Counts the class name in the saved text. Stepping one character past each hit keeps the
    // search from finding the same one again. An erased link is not written, so a drawing with its
    // only link broken gives 0.
    for (std::size_t at = 0; (at = text.str().find("AcDbRasterImageDefReactor", at)) != std::string::npos; ++at)
      ++count;
    return count;
  }

  // The constructor takes the write lock and the destructor gives it back, so the two stay paired
  // however the scope is left.
  struct DocumentLockForTest {
    explicit DocumentLockForTest(AcApDocument* d) : document(d) { acDocManagerPtr()->lockDocument(d, AcAp::kWrite); }
    ~DocumentLockForTest() { acDocManagerPtr()->unlockDocument(document); }
    AcApDocument* document;
  };

  testsupport::TempDir dir;
  std::wstring sid;
  AcApDocument* first = nullptr;
  // Null until the first switch, which is how switchAwayAndBack knows that it has to create the
  // drawing.
  AcApDocument* second = nullptr;
  std::vector<AcDbObjectId> images;
};

// Checks the repair from four sides: the single printed line, the lock depth, the saved copy, and
// the link as seen from both of its ends.
TEST_F(DocumentActivation, ABrokenLinkIsRepairedOnceUnderTheLockWithNoLockLeft) {
  breakLink(images[0]);
  switchAwayAndBack();
  const auto lines = takeLines();
  ASSERT_EQ(lines.size(), 1u);
  // A result of 0 from rfind started at position 0 means that the line begins with this text. The
  // id of the new link cannot be known beforehand, so only the words before it are compared.
  EXPECT_EQ(lines[0].rfind(L"Veltrane: Repaired legacy SID reactor id=", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(L"(entity id=" + idText(images[0]) + L")"), std::wstring::npos) << lines[0];
  EXPECT_EQ(arx_test::documentLockDepth(first), 0);
  // Exactly one: the erased link is not written and the repair has not added a second.
  EXPECT_EQ(savedLinks(), 1);

  AcDbRasterImage* image = nullptr;
  ASSERT_EQ(acdbOpenObject(image, images[0], AcDb::kForRead), Acad::eOk);
  // A link has two ends. The image must name the reactor, and the definition must in turn list
  // that same id among its persistent reactors.
  const AcDbObjectId reactorId = image->reactorId();
  const AcDbObjectId definitionId = image->imageDefId();
  image->close();
  AcDbRasterImageDef* definition = nullptr;
  ASSERT_EQ(acdbOpenObject(definition, definitionId, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(definition->hasPersistentReactor(reactorId));
  definition->close();

  // Examined once: a link broken again is left alone, and nothing repeats.
  breakLink(images[0]);
  switchAwayAndBack();
  switchAwayAndBack();
  EXPECT_TRUE(takeLines().empty());
}

// The repair is blocked in two ways, first by an image that is held open and then by a refused
// document lock. Neither attempt may print a line, leave a link object behind or count as the
// drawing's one examination.
TEST_F(DocumentActivation, ARepairThatCannotBeMadeIsNotReportedLeavesNothingAndIsRetried) {
  breakLink(images[0]);
  {
    // The image is open elsewhere: its new link cannot be set.
    AcDbRasterImage* busy = nullptr;
    // An object open for reading cannot be opened for writing, so this handle must stay open for
    // the whole switch.
    ASSERT_EQ(acdbOpenObject(busy, images[0], AcDb::kForRead), Acad::eOk);
    switchAwayAndBack();
    busy->close();
  }
  EXPECT_TRUE(takeLines().empty());
  // Zero shows that no new link object stays in the drawing when the image could not be pointed at
  // it.
  EXPECT_EQ(savedLinks(), 0);

  // The image is free now, but the lock is refused during this switch. Without it the drawing must
  // stay unchanged.
  arx_test::refuseDocumentLocks(-1);
  switchAwayAndBack();
  arx_test::refuseDocumentLocks(0);
  EXPECT_TRUE(takeLines().empty());
  EXPECT_EQ(savedLinks(), 0);

  // With both obstacles gone the same activation succeeds, which shows that the failed attempts
  // were not remembered as done.
  switchAwayAndBack();
  const auto lines = takeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(L"Veltrane: Repaired legacy SID reactor id=", 0), 0u) << lines[0];
  EXPECT_EQ(savedLinks(), 1);
}

// A fault in the middle of the restore must end at the guard: one line printed, no lock left, and
// a later activation free to do the whole work.
TEST_F(DocumentActivation, AFaultIsContainedReleasesTheLockAndTheNextActivationRestores) {
  // The drawing read back from its file: its image has no session yet.
  std::wstring error;
  ASSERT_TRUE(arx_host::saveDrawing(first->database(), dir.wfile("city.dwg"), error));
  auto database = arx_host::readDrawing(dir.wfile("city.dwg"), error);
  ASSERT_TRUE(database) << std::string(error.begin(), error.end());
  // Strikes while the restore asks the image for its placement, which it needs before it can
  // register a session.
  arx_test::faultInCalls(L"AcDbRasterImage::getOrientation", 1);
  AcApDocument* reopened = nullptr;
  {
    // What the restore held when the fault took it is given up with it.
    const test_support::AbandonedByAFault abandoned;
    // Creating the document makes it current, so the restore and its fault both happen inside this
    // call.
    reopened = arx_host::createDocument(std::move(database), dir.wfile("city.dwg"));
  }
  // The whole output is compared, so a session line printed beside the contained fault would fail
  // the test.
  EXPECT_EQ(takeLines(), (std::vector<std::wstring>{
                             L"[MrSID] docBecameCurrent SEH exception=0xc0000005 - contained, plugin will not retry"}));
  EXPECT_EQ(arx_test::documentLockDepth(reopened), 0);

  // The reopened drawing has to lose its place first, since only becoming current again starts
  // another restore. The armed fault is spent by then.
  arx_host::activateDocument(first);
  arx_host::activateDocument(reopened);
  const auto reopenedImages = modelSpaceImages(reopened->database());
  ASSERT_EQ(reopenedImages.size(), 1u);
  EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"Veltrane: deep-zoom session registered entity=" +
                                                    idText(reopenedImages[0]) + L" '" + sid + L"'"}));
  EXPECT_EQ(arx_test::documentLockDepth(reopened), 0);
}

// One way for the decoder to fail: the kind and code to arm, and the code expected in the printed
// line.
struct OpenFault {
  const char* name;
  lti_test::Fault kind;
  std::uint32_t code;
  // Eight hexadecimal digits in capitals without the 0x, because the test puts that in front
  // itself.
  const wchar_t* reported;
};

class DecoderFaultAtRestore : public DocumentActivation, public ::testing::WithParamInterface<OpenFault> {
 protected:
  void TearDown() override {
    // Comes before the base class's teardown, so that faults still armed after an early return
    // cannot strike there or in the next test.
    lti_test::resetFailures();
    DocumentActivation::TearDown();
  }
};

TEST_P(DecoderFaultAtRestore, FailsThatOpenNamesTheFileOnceAndTheNextActivationRestores) {
  std::wstring error;
  ASSERT_TRUE(arx_host::saveDrawing(first->database(), dir.wfile("city.dwg"), error));
  auto database = arx_host::readDrawing(dir.wfile("city.dwg"), error);
  ASSERT_TRUE(database);
  // Every open of the file while the drawing becomes current faults: the
  // definition's load through the codec and the session's own.
  ASSERT_TRUE(lti_test::faultNextOpens(sid, 100, GetParam().kind, GetParam().code));
  // The counter runs on across tests, so only the difference tells how many faults this activation
  // met.
  const int before = lti_test::faultsDelivered();
  AcApDocument* reopened = arx_host::createDocument(std::move(database), dir.wfile("city.dwg"));
  const int faults = lti_test::faultsDelivered() - before;
  // Far more faults were armed than the restore uses up. The rest must go before the second
  // activation, which has to succeed.
  lti_test::resetFailures();
  const auto reopenedImages = modelSpaceImages(reopened->database());
  ASSERT_EQ(reopenedImages.size(), 1u);

  const std::wstring faultLine = L"Veltrane: the decoder failed on " + sid + L" (exception 0x" +
                                 GetParam().reported + L"); deep zoom is off for this image.";
  const auto lines = takeLines();
  EXPECT_GE(faults, 1);
  // The line is printed once for each faulted open: two faults mean two equal lines. A missing one
  // would be a fault swallowed, an extra one a fault reported twice.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), faultLine), faults);
  // One image gives one failed session, however many opens of its file faulted.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       L"Veltrane: deep-zoom session FAILED (SID open) entity=" + idText(reopenedImages[0]) + L" '" +
                           sid + L"'"),
            1);
  // The fault must be caught where the file is opened. A line with these words would mean that it
  // had travelled up to the guard around the whole activation.
  for (const std::wstring& line : lines) EXPECT_EQ(line.find(L"SEH exception"), std::wstring::npos);
  EXPECT_EQ(arx_test::documentLockDepth(reopened), 0);

  arx_host::activateDocument(first);
  arx_host::activateDocument(reopened);
  const auto again = takeLines();
  // Searched for rather than compared as a whole, because only the session's line matters here and
  // not what else the activation prints.
  EXPECT_NE(std::find(again.begin(), again.end(),
                      L"Veltrane: deep-zoom session registered entity=" + idText(reopenedImages[0]) + L" '" + sid + L"'"),
            again.end());
}

// The last argument turns each case's name into the end of the test's name, so the names must be
// made of letters and digits alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DecoderFaultAtRestore,
    ::testing::Values(OpenFault{"ProcessorFault", lti_test::Fault::AccessViolation, 0, L"C0000005"},
                      OpenFault{"RaisedException", lti_test::Fault::RaisedException, 0xE0001234, L"E0001234"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file must cost the drawing nothing lasting: it is reported while absent, and picked up
// by the first activation after its return.
TEST_F(DocumentActivation, UnloadedDefinitionsAreLoadedAndMissingFilesReported) {
  std::wstring error;
  ASSERT_TRUE(arx_host::saveDrawing(first->database(), dir.wfile("city.dwg"), error));
  // Read back unloaded: the file is gone by then.
  std::filesystem::rename(dir.file("city.sid"), dir.file("moved.sid"));
  auto database = arx_host::readDrawing(dir.wfile("city.dwg"), error);
  ASSERT_TRUE(database);
  AcApDocument* reopened = arx_host::createDocument(std::move(database), dir.wfile("city.dwg"));
  // Two lines for one file, because the definition and the image's session each look for it and
  // report in that order.
  EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"Veltrane: SID file not found on disk: " + sid,
                                                    L"Veltrane: deep-zoom skipped, SID not found: '" + sid + L"'"}));

  // Back in place: the next activation loads it and gives its image a session.
  std::filesystem::rename(dir.file("moved.sid"), dir.file("city.sid"));
  arx_host::activateDocument(first);
  arx_host::activateDocument(reopened);
  const auto reopenedImages = modelSpaceImages(reopened->database());
  ASSERT_EQ(reopenedImages.size(), 1u);
  // The order is part of the check: the definition is loaded first, then its image gets a session.
  EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"Veltrane: Loaded persisted SID def '" + sid + L"'",
                                                    L"Veltrane: deep-zoom session registered entity=" +
                                                        idText(reopenedImages[0]) + L" '" + sid + L"'"}));
}

}  // namespace
