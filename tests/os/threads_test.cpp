// Thread priorities: the calling thread's pseudo handle takes the listed
// priorities, which become the thread's own nice value; anything else fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace {

// On Linux the nice value belongs to the thread, and PRIO_PROCESS accepts a thread id. The process
// id would give the main thread's value instead.
int niceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

TEST(ThreadPriority, BelowNormalLowersTheCallingThreadAlone) {
  const int before = niceOfThisThread();
  int nice = 0, priority = 0;
  BOOL set = FALSE;
  // Lowered on a thread of its own, because an unprivileged thread may be unable to raise its
  // priority again. The results are read only after the join.
  std::thread lowered([&] {
    set = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    priority = GetThreadPriority(GetCurrentThread());
    nice = niceOfThisThread();
  });
  lowered.join();
  EXPECT_TRUE(set);
  EXPECT_EQ(priority, THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(nice, 5);
  EXPECT_EQ(niceOfThisThread(), before) << "the other threads keep theirs";
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST(ThreadPriority, AnUnlistedPriorityOrAnotherHandleFails) {
  std::thread([] {
    // Cleared first, so that the error read below must come from the failed call.
    SetLastError(0);
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    HANDLE other = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(1234));
    EXPECT_FALSE(SetThreadPriority(other, THREAD_PRIORITY_BELOW_NORMAL));
    // Failure needs a value of its own, since 0 already means normal priority.
    EXPECT_EQ(GetThreadPriority(other), THREAD_PRIORITY_ERROR_RETURN);
  }).join();
}

}  // namespace
