// Object reactors, persistent reactors and the definition reactor switch.
#include "arx_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Shared by all the listeners, so that one list shows the order between them. It outlives each
// test and is cleared in SetUp.
std::vector<std::string> g_heard;  // notifications in the order heard

class Listener : public AcDbObjectReactor {
 public:
  explicit Listener(std::string name) : m_name(std::move(name)) {}
  void modified(const AcDbObject*) override { g_heard.push_back(m_name + ":modified"); }
  void erased(const AcDbObject*, Adesk::Boolean erasing) override {
    g_heard.push_back(m_name + (erasing ? ":erased" : ":unerased"));
  }
  void goodbye(const AcDbObject*) override { g_heard.push_back(m_name + ":goodbye"); }

 private:
  std::string m_name;  // what it calls itself in g_heard
};

// A persistent reactor object that records what it hears.
class Recorder : public AcDbRasterImageDefReactor {
 public:
  // Persistent reactors are attached by object id rather than by pointer, so this one writes a
  // fixed name instead of being given one.
  void modified(const AcDbObject*) override { g_heard.push_back("persistent:modified"); }
  void erased(const AcDbObject*, Adesk::Boolean) override { g_heard.push_back("persistent:erased"); }
};

class ReactorTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    g_heard.clear();
  }
  // The listeners go before the database would tell them goodbye.
  void TearDown() override {
    // The listeners are members of this class, and C++ destroys them before the base class's
    // members. Resetting the database here makes it say goodbye while they still exist.
    database.reset();
    DrawingTest::TearDown();
  }
  // The last argument of the open lets an erased object be opened too, which the unerase step
  // needs. The helper closes the image after the body, so a body must not close it, and
  // notifications sent at close come after the body has returned.
  void openForWrite(const std::function<void(AcDbRasterImage*)>& body) {
    AcDbRasterImage* image = nullptr;
    ASSERT_EQ(acdbOpenObject(image, imageId, AcDb::kForWrite, true), Acad::eOk);
    body(image);
    image->close();
  }
  Listener first{"first"};    // added first
  Listener second{"second"};  // added second
};

TEST_F(ReactorTest, ModifiedComesAtCloseAfterAChangeTransientFirstThenPersistent) {
  auto* recorder = new Recorder();
  AcDbObjectId recorderId;
  // Once added, the object belongs to the database, so the test closes it and does not delete it.
  ASSERT_EQ(database->addAcDbObject(recorderId, recorder), Acad::eOk);
  recorder->close();
  openForWrite([&](AcDbRasterImage* image) {
    image->addPersistentReactor(recorderId);
    image->addReactor(&first);
    image->addReactor(&second);
    image->addReactor(&first);  // once is enough
  });
  // Drops whatever attaching the reactors may have put in the list, so that the checks below see
  // only their own opens.
  g_heard.clear();
  openForWrite([](AcDbRasterImage*) {});
  EXPECT_TRUE(g_heard.empty()) << "no change, no notification";
  openForWrite([](AcDbRasterImage* image) {
    image->setBrightness(80);
    EXPECT_TRUE(g_heard.empty()) << "not before the close";
  });
  // Added twice, the first listener is still heard once. The persistent reactor comes last
  // although it was attached before the others.
  EXPECT_EQ(g_heard, (std::vector<std::string>{"first:modified", "second:modified", "persistent:modified"}));
}

TEST_F(ReactorTest, EraseAndUneraseNotifyAtOnce) {
  openForWrite([&](AcDbRasterImage* image) { image->addReactor(&first); });
  openForWrite([](AcDbRasterImage* image) {
    image->erase(true);
    // Checked inside the body, while the image is still open: unlike modified, erased does not
    // wait for the close.
    EXPECT_EQ(g_heard, std::vector<std::string>{"first:erased"});
  });
  openForWrite([](AcDbRasterImage* image) { image->erase(false); });
  // The list was not cleared in between, so it holds both notifications, and neither close added a
  // modified.
  EXPECT_EQ(g_heard, (std::vector<std::string>{"first:erased", "first:unerased"}));
}

TEST_F(ReactorTest, ReactorRemovedDuringANotificationHearsNoMore) {
  // It is attached before its victim, so it hears the change first. The victim is still due in the
  // same round, and its removal must already count there.
  class Remover : public AcDbObjectReactor {
   public:
    explicit Remover(AcDbObjectReactor* victim) : m_victim(victim) {}
    void modified(const AcDbObject* object) override {
      object->removeReactor(m_victim);
      g_heard.push_back("remover:modified");
    }
    AcDbObjectReactor* m_victim;  // removed at the first notification
  } remover(&second);
  openForWrite([&](AcDbRasterImage* image) {
    image->addReactor(&remover);
    image->addReactor(&second);
  });
  openForWrite([](AcDbRasterImage* image) { image->setFade(10); });
  EXPECT_EQ(g_heard, std::vector<std::string>{"remover:modified"});
  // The remover is a local of this test, gone before TearDown resets the database. Left attached,
  // it would be told goodbye after its destruction.
  openForWrite([&](AcDbRasterImage* image) { image->removeReactor(&remover); });
}

TEST_F(ReactorTest, GoodbyeWhenTheDatabaseGoes) {
  openForWrite([&](AcDbRasterImage* image) { image->addReactor(&first); });
  database.reset();
  EXPECT_EQ(g_heard, std::vector<std::string>{"first:goodbye"});
  // The id outlives its database and must still answer, as erased.
  EXPECT_TRUE(imageId.isErased());
}

TEST_F(ReactorTest, DefinitionReactorMarksItsImageOnlyWhileEnabled) {
  auto* definition = new AcDbRasterImageDef();
  AcDbObjectId definitionId;
  ASSERT_EQ(database->addAcDbObject(definitionId, definition), Acad::eOk);
  // The link is owned by the image and attached to the definition, so a change to the definition
  // reaches the link, which marks its owner.
  auto* link = new AcDbRasterImageDefReactor();
  link->setOwnerId(imageId);
  AcDbObjectId linkId;
  ASSERT_EQ(database->addAcDbObject(linkId, link), Acad::eOk);
  link->close();
  definition->addPersistentReactor(linkId);
  definition->close();
  // Taken after the set-up, so only the two touches below can move it.
  unsigned before = arx_test::definitionRevision(imageId);

  auto touch = [&] {
    AcDbRasterImageDef* opened = nullptr;
    ASSERT_EQ(acdbOpenObject(opened, definitionId, AcDb::kForWrite), Acad::eOk);
    // The write must really change the definition, because an open without a change notifies
    // nobody.
    opened->setSourceFileName(L"/x.png");
    opened->close();
  };
  // The switch is static and so holds for every definition reactor. The test ends with it on
  // again.
  AcDbRasterImageDefReactor::setEnable(false);
  touch();
  EXPECT_EQ(arx_test::definitionRevision(imageId), before);
  AcDbRasterImageDefReactor::setEnable(true);
  touch();
  // One step, not two: the change made while the switch was off is not made up for later.
  EXPECT_EQ(arx_test::definitionRevision(imageId), before + 1);
}

}  // namespace
