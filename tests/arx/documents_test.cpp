// Documents, locks and lock rules, editor notifications, system variables and views.
#include "acutmem.h"
#include "arx_fixture.h"

#include "arx/host_commands.h"
#include "arx/host_views.h"

#include <string>
#include <vector>

namespace {

// Both listeners append to this one list, so a test can check how document and editor
// notifications interleave. It outlives a test, so SetUp empties it, and tests that care only
// about later events clear it again.
std::vector<std::wstring> g_events;  // notifications in the order heard

class DocListener : public AcApDocManagerReactor {
 public:
  void documentCreated(AcApDocument* d) override { g_events.push_back(L"created " + std::wstring(d->docTitle())); }
  void documentBecameCurrent(AcApDocument* d) override {
    g_events.push_back(L"current " + std::wstring(d->docTitle()));
    // The working database must already have been switched when this notification arrives. The
    // check runs at each switch, in every test of the fixture.
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), d->database());
  }
  void documentToBeDestroyed(AcApDocument* d) override {
    g_events.push_back(L"destroy " + std::wstring(d->docTitle()));
  }
};

class EditorListener : public AcEditorReactor {
 public:
  void commandWillStart(const ACHAR* name) override { g_events.push_back(L"start " + names(name)); }
  void commandEnded(const ACHAR* name) override { g_events.push_back(L"ended " + names(name)); }
  void commandCancelled(const ACHAR* name) override { g_events.push_back(L"cancelled " + names(name)); }
  void commandFailed(const ACHAR* name) override { g_events.push_back(L"failed " + names(name)); }
  void viewChanged() override { g_events.push_back(L"view"); }

 private:
  // The name and what CMDNAMES says at that moment.
  static std::wstring names(const ACHAR* name) {
    // CMDNAMES is read inside the notification, not afterwards, so the recorded text shows whether
    // the command was still listed at that moment.
    resbuf value{};
    EXPECT_EQ(acedGetVar(L"CMDNAMES", &value), RTNORM);
    std::wstring text = std::wstring(name) + L" [" + value.resval.rstring + L"]";
    // The string returned by acedGetVar belongs to the caller and must be released. The next line
    // relies on acutDelString also resetting the pointer it is given.
    acutDelString(value.resval.rstring);
    EXPECT_EQ(value.resval.rstring, nullptr);
    return text;
  }
};

// A host with one document and listeners on the document manager and the editor.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    arx_test::clearMisuses();
    // The reactors are added before the document is created, so "created A.dwg" and "current
    // A.dwg" open the list of each test.
    acDocManagerPtr()->addReactor(&docs);
    editor()->addReactor(&edits);
    document = arx_host::createDocument(std::make_unique<AcDbDatabase>(), L"", L"A.dwg");
  }
  void TearDown() override {
    // These switches act on the whole host, not on one document. Resetting them here keeps a test
    // that stops early from changing the next one.
    arx_host::setLockRulesEnforced(false);
    arx_test::refuseDocumentLocks(0);
    arx_test::clearSysVarFailures();
    arx_host::closeAllDocuments();
    // The listeners are members of the fixture and die with it, so they must be unregistered. This
    // comes after the documents close, and that closing still reaches them.
    acDocManagerPtr()->removeReactor(&docs);
    editor()->removeReactor(&edits);
    // A test that misuses the interface on purpose has to call clearMisuses before it ends, or
    // this check fails it.
    EXPECT_TRUE(arx_test::misuses().empty());
  }
  static AcEditor* editor() { return AcEditor::cast(acrxSysRegistry()->at(L"AcEditor")); }
  static short getShort(const wchar_t* name) {
    resbuf value{};
    EXPECT_EQ(acedGetVar(name, &value), RTNORM);
    // The type is checked before the union is read, because rint means something only for RTSHORT.
    EXPECT_EQ(value.restype, RTSHORT);
    return value.resval.rint;
  }
  DocListener docs;        // document-manager reactor
  EditorListener edits;    // editor reactor
  AcApDocument* document;  // the first document
};

TEST_F(HostTest, DocumentsBecomeCurrentAndGoInOrder) {
  AcApDocument* second = arx_host::createDocument(std::make_unique<AcDbDatabase>(), L"", L"B.dwg");
  EXPECT_EQ(acDocManagerPtr()->documentCount(), 2);
  EXPECT_EQ(acDocManagerPtr()->curDocument(), second);
  EXPECT_EQ(acDocManagerPtr()->document(document->database()), document);
  // Closing the current document announces its destruction first and then makes the remaining one
  // current, which gives the last two entries in the list below.
  arx_host::closeDocument(second);
  EXPECT_EQ(acDocManagerPtr()->mdiActiveDocument(), document);
  EXPECT_EQ(g_events, (std::vector<std::wstring>{L"created A.dwg", L"current A.dwg", L"created B.dwg",
                                                 L"current B.dwg", L"destroy B.dwg", L"current A.dwg"}));
}

TEST_F(HostTest, LocksStackAndCanBeRefused) {
  AcApDocManager* manager = acDocManagerPtr();
  EXPECT_EQ(manager->lockDocument(document, AcAp::kRead), Acad::eOk);
  // The second lock goes on top of the first, so myLockMode reports kWrite now and kRead again
  // after one unlock.
  EXPECT_EQ(manager->lockDocument(document, AcAp::kWrite, nullptr, nullptr, true), Acad::eOk);
  EXPECT_EQ(document->myLockMode(), AcAp::kWrite);
  // The refused request must leave the stack alone: two locks were granted, so two unlocks succeed
  // and the third returns eNotApplicable.
  EXPECT_EQ(manager->lockDocument(document, AcAp::kXWrite), Acad::eLockViolation) << "exclusive needs no other lock";
  EXPECT_EQ(manager->unlockDocument(document), Acad::eOk);
  EXPECT_EQ(document->myLockMode(), AcAp::kRead);
  EXPECT_EQ(manager->unlockDocument(document), Acad::eOk);
  EXPECT_EQ(manager->unlockDocument(document), Acad::eNotApplicable);
  arx_test::refuseDocumentLocks(1);
  EXPECT_EQ(manager->lockDocument(document, AcAp::kRead), Acad::eLockViolation);
  EXPECT_EQ(manager->lockDocument(document, AcAp::kRead), Acad::eOk) << "only one refusal was asked for";
  manager->unlockDocument(document);
  EXPECT_EQ(manager->lockDocument(nullptr, AcAp::kRead), Acad::eInvalidInput);
  Acad::ErrorStatus offThread = Acad::eOk;
  // The thread is joined at once, so offThread can be read without a race. The request is refused
  // because of the thread it comes from, as the same call succeeded above.
  std::thread([&] { offThread = manager->lockDocument(document, AcAp::kRead); }).join();
  EXPECT_EQ(offThread, Acad::eLockViolation);
  // The wrong calls above are deliberate, so whatever they recorded is dropped before TearDown
  // looks.
  arx_test::clearMisuses();
}

TEST_F(HostTest, EnforcedLockRulesGuardWriteOpens) {
  arx_host::setLockRulesEnforced(true);
  AcDbBlockTable* blocks = nullptr;
  EXPECT_EQ(document->database()->getBlockTable(blocks, AcDb::kForRead), Acad::eOk) << "reading needs no lock";
  blocks->close();
  EXPECT_EQ(document->database()->getBlockTable(blocks, AcDb::kForWrite), Acad::eLockViolation);
  // A read lock is not enough for a write open. The write lock stacked on it below is, and the two
  // unlocks at the end match these two locks.
  acDocManagerPtr()->lockDocument(document, AcAp::kRead);
  EXPECT_EQ(document->database()->getBlockTable(blocks, AcDb::kForWrite), Acad::eLockViolation);
  acDocManagerPtr()->lockDocument(document, AcAp::kWrite);
  EXPECT_EQ(document->database()->getBlockTable(blocks, AcDb::kForWrite), Acad::eOk);
  blocks->close();
  acDocManagerPtr()->unlockDocument(document);
  acDocManagerPtr()->unlockDocument(document);
}

TEST_F(HostTest, CommandsShowInCmdnamesNestedAndNotifyTheirOutcome) {
  // Drops the notifications from SetUp, so the list compared at the end holds only those of the
  // commands.
  g_events.clear();
  EXPECT_EQ(getShort(L"CMDACTIVE"), 0);
  {
    arx_host::CommandScope line(L"line");
    EXPECT_EQ(getShort(L"CMDACTIVE"), 1);
    {
      arx_host::CommandScope pan(L"RTPAN", true);
      // CMDACTIVE is a sum of bits: 1 for the ordinary command plus 2 for the transparent one
      // gives 3.
      EXPECT_EQ(getShort(L"CMDACTIVE"), 3);
      pan.finish(arx_host::CommandOutcome::Ended);
    }
    // Left without finish: cancelled.
  }
  EXPECT_EQ(getShort(L"CMDACTIVE"), 0);
  // A command is listed when its start is heard and gone when its outcome is. RTPAN therefore
  // starts with "LINE'RTPAN" and ends with only "LINE". The names come out in upper case although
  // "line" was passed.
  EXPECT_EQ(g_events, (std::vector<std::wstring>{L"start LINE [LINE]", L"start RTPAN [LINE'RTPAN]",
                                                 L"ended RTPAN [LINE]", L"cancelled LINE []"}));
}

TEST_F(HostTest, RegisteredCommandsRunUnderAWriteLock) {
  // Being static, it can be written by the lambda below without a capture.
  static AcAp::DocLockMode seen = AcAp::kNone;
  auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
  stack->addCommand(L"HostTestGroup", L"PROBE", L"PROBE", ACRX_CMD_MODAL,
                    [] { seen = acDocManagerPtr()->curDocument()->myLockMode(); });
  stack->addCommand(L"HostTestGroup", L"THROWS", L"THROWS", ACRX_CMD_MODAL, [] { throw 1; });
  g_events.clear();
  // Lower case finds the command registered as PROBE.
  EXPECT_EQ(arx_host::runRegisteredCommand(L"probe"), arx_host::RunResult::Ended);
  EXPECT_EQ(seen, AcAp::kWrite);
  // The write lock seen inside the command has been released again by the time the call returns.
  EXPECT_EQ(arx_test::documentLockDepth(document), 0);
  // The exception stops at the runner, which reports it as Failed and sends commandFailed. The
  // unknown name after it sends no notification.
  EXPECT_EQ(arx_host::runRegisteredCommand(L"THROWS"), arx_host::RunResult::Failed);
  EXPECT_EQ(arx_host::runRegisteredCommand(L"NOSUCH"), arx_host::RunResult::NotFound);
  EXPECT_EQ(g_events, (std::vector<std::wstring>{L"start PROBE [PROBE]", L"ended PROBE []", L"start THROWS [THROWS]",
                                                 L"failed THROWS []"}));
  // The command stack comes from the system registry and outlives the test, so the group is taken
  // out again.
  stack->removeGroup(L"HostTestGroup");
  arx_test::clearMisuses();
}

TEST_F(HostTest, ViewVariablesFollowTheViewAndItsChangesAreNotified) {
  AcDbDatabase* db = document->database();
  arx_host::setScreenSize({1600, 800});
  g_events.clear();
  ASSERT_TRUE(arx_host::setCurrentView(db, arx_host::View{{500, 300}, 100}));
  EXPECT_EQ(g_events, std::vector<std::wstring>{L"view"});
  resbuf value{};
  ASSERT_EQ(acedGetVar(L"VIEWCTR", &value), RTNORM);
  EXPECT_EQ(value.restype, RT3DPOINT);
  EXPECT_EQ(value.resval.rpoint[0], 500);
  ASSERT_EQ(acedGetVar(L"viewsize", &value), RTNORM);
  EXPECT_EQ(value.resval.rreal, 100);
  ASSERT_EQ(acedGetVar(L"SCREENSIZE", &value), RTNORM);
  EXPECT_EQ(value.restype, RTPOINT);
  EXPECT_EQ(value.resval.rpoint[1], 800);
  EXPECT_EQ(getShort(L"TILEMODE"), 1);
  EXPECT_EQ(getShort(L"CVPORT"), 2);

  // A layout with a floating viewport: paper space is 1, the viewport 2.
  ASSERT_EQ(arx_host::setLayout(db, L"Layout1", false), Acad::eOk);
  EXPECT_EQ(getShort(L"TILEMODE"), 0);
  EXPECT_EQ(getShort(L"CVPORT"), 1);
  AcDbObjectId viewportId;
  ASSERT_EQ(arx_host::addFloatingViewport(db, AcGePoint2d(10, 10), AcGePoint2d(110, 60), viewportId), Acad::eOk);
  // The current space is now model space seen through the viewport, while the layout stays
  // current.
  ASSERT_EQ(arx_host::setModelSpaceViewport(db), Acad::eOk);
  EXPECT_EQ(getShort(L"CVPORT"), 2);
  EXPECT_EQ(db->currentSpaceId(), db->modelSpaceId());
  // With the floating viewport active, the new view goes to that viewport, so its height reads 20
  // below.
  ASSERT_TRUE(arx_host::setCurrentView(db, arx_host::View{{7, 8}, 20}));
  AcDbViewport* viewport = nullptr;
  ASSERT_EQ(acdbOpenObject(viewport, viewportId, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(viewport->number(), 2);
  EXPECT_EQ(viewport->viewHeight(), 20);
  viewport->close();
  resbuf one{};
  one.restype = RTSHORT;
  one.resval.rint = 1;
  // Setting CVPORT to 1 goes back to paper space. The same value given to TILEMODE then leaves the
  // layout for the model tab, where CVPORT is 2 again.
  EXPECT_EQ(acedSetVar(L"CVPORT", &one), RTNORM);
  EXPECT_EQ(getShort(L"CVPORT"), 1);
  EXPECT_NE(db->currentSpaceId(), db->modelSpaceId());
  EXPECT_EQ(acedSetVar(L"TILEMODE", &one), RTNORM);
  EXPECT_EQ(getShort(L"CVPORT"), 2);
  ASSERT_EQ(acdbOpenObject(viewport, viewportId, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(viewport->number(), -1) << "numbers exist only while the layout is current";
  viewport->close();
}

TEST_F(HostTest, SystemVariableErrors) {
  resbuf value{};
  // The failure is asked for in lower case and still hits the upper-case read. TearDown removes
  // it.
  arx_test::failSysVarReads(L"cmdnames", true);
  EXPECT_EQ(acedGetVar(L"CMDNAMES", &value), RTERROR);
  EXPECT_EQ(acedGetVar(L"NOSUCHVAR", &value), RTERROR);
  value.restype = RTREAL;
  value.resval.rreal = 5;
  EXPECT_EQ(acedSetVar(L"VIEWSIZE", &value), RTERROR) << "read-only";
  value.restype = RTSHORT;
  value.resval.rint = 3;
  EXPECT_EQ(acedSetVar(L"BACKGROUNDPLOT", &value), RTNORM);
  EXPECT_EQ(getShort(L"BACKGROUNDPLOT"), 3);
  // The accepted values end at 3: that was stored above, and 4 is refused.
  value.resval.rint = 4;
  EXPECT_EQ(acedSetVar(L"BACKGROUNDPLOT", &value), RTERROR);
  value.restype = RTREAL;
  EXPECT_EQ(acedSetVar(L"BACKGROUNDPLOT", &value), RTERROR) << "wrong type";
  value.restype = RTSHORT;
  value.resval.rint = 2;
  acedSetVar(L"BACKGROUNDPLOT", &value);
  arx_host::closeAllDocuments();
  EXPECT_EQ(acedGetVar(L"VIEWCTR", &value), RTERROR) << "no drawing, no view";
  // The value set before closing is still there, so this variable does not depend on an open
  // drawing, unlike VIEWCTR.
  EXPECT_EQ(getShort(L"BACKGROUNDPLOT"), 2);
}

}  // namespace
