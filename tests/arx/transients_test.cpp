// Transient graphics: the manager's viewport lists, refusals, and how the
// host draws what is registered.
#include "arx/arx.h"
#include "arx/host_transients.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A drawable that draws one 1 x 1 picture and notes how it was drawn.
// Thread-safety: one test thread.
class Probe : public AcGiDrawable {
 public:
  // Pairs with ACRX_NO_CONS_DEFINE_MEMBERS below, which names AcGiDrawable as the parent class.
  ACRX_DECLARE_MEMBERS(Probe);
  explicit Probe(std::string name = "", Adesk::UInt32 flags = kDrawableNone, std::vector<std::string>* log = nullptr)
      : m_name(std::move(name)), m_flags(flags), m_log(log) {}
  Adesk::Boolean isPersistent() const override { return false; }
  AcDbObjectId id() const override { return AcDbObjectId::kNull; }
  // The host reads these flags before it draws, so a test steers it through the constructor's
  // argument.
  Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* traits) override {
    EXPECT_NE(traits, nullptr);
    return m_flags;
  }
  // Logs its name first, so the log shows the order of drawing even where a picture is refused. It
  // returns true, so a viewport draw that follows comes from the attributes and not from this
  // answer.
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override {
    if (m_log != nullptr) m_log->push_back(m_name);
    AcGiImageBGRA32 picture(1, 1, &m_pixel);
    // The position and the two side vectors all differ, so mixing them up would show in the
    // picture the host hands on.
    drewPicture = draw->geometry().image(picture, AcGePoint3d(1, 2, 0), AcGeVector3d(3, 0, 0), AcGeVector3d(0, 4, 0),
                                         AcGiGeometry::kTransparency8Bit);
    AcGiImageBGRA32 empty;
    drewEmpty = draw->geometry().image(empty, AcGePoint3d(), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0));
    return true;
  }
  void subViewportDraw(AcGiViewportDraw* draw) override { viewportsDrawn.push_back(draw->viewportNumber()); }

  bool drewPicture = false;          // the picture was taken
  // Starts true so that false afterwards proves the call was made and refused. drewPicture starts
  // false for the opposite reason.
  bool drewEmpty = true;             // an empty picture was taken (it must not be)
  std::vector<int> viewportsDrawn;   // viewportDraw calls, by viewport number

 private:
  std::string m_name;                         // what it writes to the log
  Adesk::UInt32 m_flags;                      // its attributes
  std::vector<std::string>* m_log;            // drawing order, when given
  AcGiPixelBGRA32 m_pixel{1, 2, 3, 4};        // its picture
};
ACRX_NO_CONS_DEFINE_MEMBERS(Probe, AcGiDrawable)

AcArray<int> list(std::initializer_list<int> numbers) {
  // Starts empty and grows by eight. Given no numbers it returns the empty list, which has a
  // meaning of its own for the manager.
  AcArray<int> result(0, 8);
  for (int n : numbers) result.append(n);
  return result;
}

// Each test starts with no transients. Thread-safety: one test thread.
class Transients : public ::testing::Test {
 protected:
  // The manager outlives the tests while their probes are locals, so it is emptied on both sides
  // of each test.
  void SetUp() override { arx_test::resetTransients(); }
  void TearDown() override { arx_test::resetTransients(); }
  AcGiTransientManager& manager() { return *acgiGetTransientManager(); }
  // Asks the host about viewports 1 to 4 in turn, so the answer is in rising order whatever order
  // the drawable was added with. It is empty for a drawable that is not registered.
  static std::vector<int> viewportsShowing(AcGiDrawable* drawable) {
    std::vector<int> shown;
    for (const auto& entry : arx_host::transients())
      if (entry.drawable == drawable)
        for (int n = 1; n <= 4; ++n)
          if (arx_host::showsIn(entry, n)) shown.push_back(n);
    return shown;
  }
};

TEST_F(Transients, ViewportListsDecideWhereADrawableShowsAndWhatEraseTakes) {
  Probe everywhere, listed;
  ASSERT_TRUE(manager().addTransient(&everywhere, kAcGiMain, 0, list({})));
  // Viewport 1 is paper space, so the empty list gives 2, 3 and 4 of the four asked about.
  EXPECT_EQ(viewportsShowing(&everywhere), (std::vector<int>{2, 3, 4})) << "every model viewport, not paper space";
  // A different list does not make it a new entry: the drawable itself may be registered only
  // once.
  EXPECT_FALSE(manager().addTransient(&everywhere, kAcGiMain, 0, list({2}))) << "added once";
  manager().updateTransient(&everywhere, list({3}));
  EXPECT_FALSE(manager().eraseTransient(&everywhere, list({2}))) << "only an empty list erases it";
  EXPECT_TRUE(manager().eraseTransient(&everywhere, list({})));
  EXPECT_TRUE(viewportsShowing(&everywhere).empty());

  // Unsorted and with a repeat: the drawable shows once in each of 1 and 3.
  ASSERT_TRUE(manager().addTransient(&listed, kAcGiMain, 0, list({3, 1, 3})));
  EXPECT_EQ(viewportsShowing(&listed), (std::vector<int>{1, 3}));
  manager().updateTransient(&listed, list({3, 1}));
  manager().updateTransient(&listed, list({}));
  manager().updateTransient(&listed, list({2}));
  // Three updates were sent but two count. The last names only viewport 2, where the drawable does
  // not show.
  EXPECT_EQ(arx_host::transients().at(0).updates, 2);
  // Erasing from a viewport it never showed in takes nothing and says so.
  EXPECT_FALSE(manager().eraseTransient(&listed, list({4})));
  EXPECT_TRUE(manager().eraseTransient(&listed, list({1})));
  // Erasing with a list takes away just those viewports, so 3 remains and the entry stays.
  EXPECT_EQ(viewportsShowing(&listed), (std::vector<int>{3}));
  EXPECT_TRUE(manager().eraseTransient(&listed, list({3})));
  EXPECT_TRUE(arx_host::transients().empty()) << "gone with its last viewport";
  EXPECT_FALSE(manager().eraseTransient(&listed, list({})));
  // Updating a drawable that is no longer registered must simply do nothing.
  manager().updateTransient(&listed, list({}));

  EXPECT_FALSE(manager().addTransient(nullptr, kAcGiMain, 0, list({})));
  // The count is one past the last drawing mode, so it is no mode itself.
  EXPECT_FALSE(manager().addTransient(&listed, kAcGiDrawingModeCount, 0, list({})));

  // Refused calls are recorded as well. Before the add at index 5 come an add, a refused add, an
  // update, a refused erase and an erase, at 0 to 4.
  auto calls = arx_test::transientCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].kind, arx_test::TransientCall::kAdd);
  EXPECT_TRUE(calls[0].result);
  EXPECT_EQ(calls[5].viewports, (std::vector<int>{3, 1, 3})) << "the list as passed";
}

TEST_F(Transients, TestsCanTakeTheManagerAwayOrMakeItRefuse) {
  Probe probe;
  arx_test::setTransientManagerAvailable(false);
  // Called directly, since manager() dereferences the pointer and needs one that is not null.
  EXPECT_EQ(acgiGetTransientManager(), nullptr);
  arx_test::setTransientManagerAvailable(true);
  ASSERT_NE(acgiGetTransientManager(), nullptr);

  // A positive count refuses that many adds and then lets them through, -1 refuses until it is
  // changed, and 0 refuses none.
  arx_test::refuseTransients(1);
  EXPECT_FALSE(manager().addTransient(&probe, kAcGiMain, 0, list({})));
  EXPECT_TRUE(manager().addTransient(&probe, kAcGiMain, 0, list({})));
  // Erased again so that the refusals below come from the hook and not from the probe being
  // registered already.
  EXPECT_TRUE(manager().eraseTransient(&probe, list({})));
  arx_test::refuseTransients(-1);
  EXPECT_FALSE(manager().addTransient(&probe, kAcGiMain, 0, list({})));
  EXPECT_FALSE(manager().addTransient(&probe, kAcGiMain, 0, list({})));
  arx_test::refuseTransients(0);
  EXPECT_TRUE(manager().addTransient(&probe, kAcGiMain, 0, list({})));
}

TEST_F(Transients, DrawingHonoursOrderAttributesAndViewports) {
  std::vector<std::string> log;
  Probe topmost("topmost", AcGiDrawable::kDrawableNone, &log);
  Probe second("main 1", AcGiDrawable::kDrawableNotPlottable, &log);
  Probe first("main 0", AcGiDrawable::kDrawableViewDependentViewportDraw, &log);
  Probe hidden("hidden", AcGiDrawable::kDrawableIsInvisible, &log);
  Probe paper("paper", AcGiDrawable::kDrawableNone, &log);
  // Added out of drawing order on purpose: topmost goes in before main, and sub-mode 1 before
  // sub-mode 0. An order taken from registration would fail the log check.
  ASSERT_TRUE(manager().addTransient(&topmost, kAcGiDirectTopmost, 0, list({})));
  ASSERT_TRUE(manager().addTransient(&second, kAcGiMain, 1, list({})));
  ASSERT_TRUE(manager().addTransient(&first, kAcGiMain, 0, list({})));
  ASSERT_TRUE(manager().addTransient(&hidden, kAcGiMain, 0, list({})));
  ASSERT_TRUE(manager().addTransient(&paper, kAcGiMain, 0, list({1})));
  // Sub-modes 0 and 1 are in use in main, so 2 is the first free one.
  EXPECT_EQ(manager().getFreeSubDrawingMode(kAcGiMain, 0, list({})), 2);

  std::vector<arx_host::DrawnPicture> pictures;
  // Four entries show in viewport 2, but only three reach subWorldDraw. Each of those offers two
  // pictures and has the empty one refused, so three pictures arrive.
  int drawn = arx_host::drawTransients(2, [&](const arx_host::DrawnPicture& p) { pictures.push_back(p); });
  EXPECT_EQ(drawn, 4) << "all but the paper-space one, the invisible one asked but not drawn";
  EXPECT_EQ(log, (std::vector<std::string>{"main 0", "main 1", "topmost"}));
  EXPECT_EQ(first.viewportsDrawn, (std::vector<int>{2})) << "asked for by its attributes";
  EXPECT_TRUE(second.viewportsDrawn.empty());
  EXPECT_TRUE(first.drewPicture);
  EXPECT_FALSE(first.drewEmpty) << "an empty picture is refused";
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].position, AcGePoint3d(1, 2, 0));
  EXPECT_EQ(pictures[0].u, AcGeVector3d(3, 0, 0));
  EXPECT_EQ(pictures[0].transparency, AcGiGeometry::kTransparency8Bit);

  // The other four were added with empty lists, which leave out viewport 1, so only the one listed
  // for it is drawn.
  log.clear();
  arx_host::drawTransients(1, [](const arx_host::DrawnPicture&) {});
  EXPECT_EQ(log, (std::vector<std::string>{"paper"}));
}

}  // namespace
