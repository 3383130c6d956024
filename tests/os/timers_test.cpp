// Thread timers and the message loop, on the manual clock.
#include "os/message_loop.h"
#include "os/test_clock.h"
#include "os/tick_count.h"
#include "os/timers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Every test starts on a manual clock with no timer of this thread armed.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Manual time moves only when a test advances it or runs the loop for a span, so firing times
    // can be compared exactly: 150 ms after the start is 1'000'150.
    os_test::useManualClock(1'000'000);
    fired.clear();
    oneShotId = 0;
  }
  void TearDown() override {
    // The list may hold ids already killed or listed twice; KillTimer merely returns FALSE for
    // those.
    for (UINT_PTR id : armed) KillTimer(nullptr, id);
    os_test::useRealClock();
  }
  // An id of 0 asks for a new timer, and passing the id of an armed one replaces it. Timers set
  // through here are killed in TearDown.
  UINT_PTR arm(UINT elapse, TIMERPROC procedure, UINT_PTR id = 0) {
    UINT_PTR got = SetTimer(nullptr, id, elapse, procedure);
    armed.push_back(got);
    return got;
  }

  // A TIMERPROC is a plain function pointer without an object, so the procedures are static and
  // the firings they record are static too. SetUp has to clear them for each test.
  static void record(HWND, UINT message, UINT_PTR id, DWORD tick) {
    EXPECT_EQ(message, WM_TIMER);
    EXPECT_EQ(tick, GetTickCount());
    fired.push_back({id, GetTickCount64()});
  }
  // The plug-in's pattern: a one-shot timer that kills itself when it fires.
  static void oneShot(HWND, UINT, UINT_PTR id, DWORD) {
    // Timers repeat until killed; without this line a 150 ms timer would fire six times in a run
    // of 1000 ms.
    KillTimer(nullptr, id);
    oneShotId = 0;
    fired.push_back({id, GetTickCount64()});
  }

  struct Firing {
    UINT_PTR id;
    std::uint64_t at;
  };
  static inline std::vector<Firing> fired;
  static inline UINT_PTR oneShotId = 0;
  std::vector<UINT_PTR> armed;
};

TEST_F(TimerTest, FallsDueOnlyAfterItsIntervalAndOnlyWhenPumped) {
  UINT_PTR id = arm(150, record);
  ASSERT_NE(id, 0u);
  // One millisecond short of the interval, to pin the exact boundary.
  os_test::advanceClock(149);
  EXPECT_EQ(os_host::pumpMessages(), 0);
  os_test::advanceClock(1);
  EXPECT_TRUE(fired.empty()) << "a due timer runs only when the loop is pumped";
  EXPECT_EQ(os_host::pumpMessages(), 1);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].id, id);
  EXPECT_EQ(fired[0].at, 1'000'150u);
}

TEST_F(TimerTest, PeriodicTimerCoalescesMissedPeriods) {
  arm(30, record);
  // Due at 30, 60 and 90 ms; the fourth period would end at 120, past the run.
  os_host::runMessageLoopFor(100);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[2].at, 1'000'090u);
  fired.clear();
  os_test::advanceClock(1000);  // the loop was busy for 33 periods
  // However many periods were missed, a single call is made for them.
  EXPECT_EQ(os_host::pumpMessages(), 1);
}

TEST_F(TimerTest, SelfKillingTimerFiresOnceAndCanBeArmedAgain) {
  oneShotId = arm(150, oneShot);
  os_host::runMessageLoopFor(1000);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(os_host::armedTimerCount(), 0u);
  oneShotId = arm(150, oneShot);
  // Idle means no timer left armed, which the one-shot brings about after 150 ms, far below the
  // bound.
  EXPECT_TRUE(os_host::runMessageLoopUntilIdle(10'000));
  EXPECT_EQ(fired.size(), 2u);
}

TEST_F(TimerTest, RestartingDebouncesABurstIntoOneFiring) {
  // Ten restarts 10 ms apart, each killing the previous timer and arming anew.
  for (int i = 0; i < 10; ++i) {
    // The procedure zeroes oneShotId when it fires, so a nonzero id here is a timer still waiting.
    if (oneShotId != 0) KillTimer(nullptr, oneShotId);
    oneShotId = arm(150, oneShot);
    os_host::runMessageLoopFor(10);
  }
  EXPECT_TRUE(fired.empty());
  os_host::runMessageLoopFor(1000);
  ASSERT_EQ(fired.size(), 1u);
  // The first restart is at 0 ms and the tenth at 90, so the firing falls at 90 + 150 = 240 ms.
  EXPECT_EQ(fired[0].at, 1'000'000u + 100 + 140) << "150 ms after the tenth restart";
}

TEST_F(TimerTest, ReusingAnIdReplacesThatTimer) {
  UINT_PTR id = arm(100, record);
  os_test::advanceClock(90);
  EXPECT_EQ(arm(100, record, id), id);
  // Now at 110 ms: the first deadline of 100 has passed, but the re-armed timer is due at 90 + 100
  // = 190, which the later 80 ms reach exactly.
  os_test::advanceClock(20);
  EXPECT_EQ(os_host::pumpMessages(), 0) << "re-arming restarts the interval";
  EXPECT_EQ(os_host::armedTimerCount(), 1u);
  os_test::advanceClock(80);
  EXPECT_EQ(os_host::pumpMessages(), 1);
}

TEST_F(TimerTest, TimerKilledByAnEarlierProcedureOfTheSamePassDoesNotRun) {
  // Static because the lambda below may capture nothing if it is to serve as a TIMERPROC. It is
  // reset since it keeps its value when the test is repeated in one process.
  static UINT_PTR victim = 0;
  victim = 0;
  arm(10, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    KillTimer(nullptr, victim);
    fired.push_back({id, 0});
  });
  victim = arm(20, record);
  // Both timers are due in the same pass. The 10 ms one runs first and kills the other, so a due
  // timer must be checked again just before its call.
  os_test::advanceClock(50);
  EXPECT_EQ(os_host::pumpMessages(), 1);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_EQ(os_host::armedTimerCount(), 0u);
}

TEST_F(TimerTest, RefusesWindowsNullProceduresAndUnknownIds) {
  // Any non-null pointer will do as a window handle here, as only timers without a window are
  // accepted.
  int window = 0;
  EXPECT_EQ(SetTimer(&window, 0, 100, record), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SetTimer(nullptr, 0, 100, nullptr), 0u);
  EXPECT_EQ(KillTimer(nullptr, 0xDEAD), FALSE);
  UINT_PTR id = arm(100, record);
  EXPECT_EQ(KillTimer(nullptr, id), TRUE);
  EXPECT_EQ(KillTimer(nullptr, id), FALSE) << "a killed timer is gone";
}

TEST_F(TimerTest, TimersBelongToTheThreadThatSetThem) {
  UINT_PTR foreign = 0;
  // Set directly and not through arm(), because TearDown runs on this thread and could not kill
  // it.
  std::thread([&] { foreign = SetTimer(nullptr, 0, 10, record); }).join();
  ASSERT_NE(foreign, 0u);
  os_test::advanceClock(100);
  EXPECT_EQ(os_host::pumpMessages(), 0) << "another thread's timer is not dispatched here";
  EXPECT_EQ(KillTimer(nullptr, foreign), FALSE) << "nor can it be killed from here";
}

TEST_F(TimerTest, IdleRunStopsAtItsBoundWhileATimerStaysArmed) {
  arm(50, record);
  EXPECT_FALSE(os_host::runMessageLoopUntilIdle(500));
  // Firings at 50, 100 and so on up to 500 ms: the one falling on the bound itself still counts.
  EXPECT_EQ(fired.size(), 10u);
  EXPECT_EQ(GetTickCount64(), 1'000'500u);
}

TEST(TickCount, RealClockNeverGoesBack) {
  os_test::useRealClock();
  ULONGLONG first = GetTickCount64();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ULONGLONG second = GetTickCount64();
  // The lower bound leaves a millisecond for clock granularity; the upper one is wide enough for a
  // heavily loaded machine.
  EXPECT_GE(second - first, 19u);
  EXPECT_LT(second - first, 5000u);
}

}  // namespace
