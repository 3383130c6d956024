// The structured-exception guard: what it catches, with which code, and that
// the process stays usable afterwards.
#include "image/structured_guard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// Faults made so that the compiler and the sanitizers cannot see them coming.
void accessViolation() {
  volatile std::uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

void integerDivideByZero() {
#if defined(__x86_64__)
  int dividend = 7, divisor = 0;
  asm volatile("cltd\n\tidivl %1" : "+a"(dividend) : "r"(divisor) : "edx", "cc");
#else
  raise(SIGFPE);
#endif
}

void illegalInstruction() { __builtin_trap(); }

struct GuardCase {
  const char* name;                 // what the body does
  std::function<void()> body;       // the guarded call
  DWORD code;                       // the code the guard reports
};

class GuardCases : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardCases, ReportsTheCodeAndLeavesTheProcessUsable) {
  const GuardCase& c = GetParam();
  bool after = false;
  DWORD code = guardedCall([&] {
    c.body();
    after = true;
  });
  EXPECT_EQ(code, c.code) << std::hex << code;
  EXPECT_EQ(after, c.code == 0) << "the body is abandoned at the fault";
  // The same guard works again at once, and ordinary code runs on.
  int ran = 0;
  EXPECT_EQ(guardedCall([&] { ++ran; }), 0u);
  EXPECT_EQ(ran, 1);
}

// A C++ exception thrown and caught inside a guarded body is the body's own
// business: the guard neither sees nor reports it.
TEST(Guard, LetsExceptionsCaughtInsideTheBodyPass) {
  int caught = 0;
  EXPECT_EQ(guardedCall([&] {
              for (int i = 0; i < 3; ++i) {
                try {
                  throw std::runtime_error("inside");
                } catch (const std::runtime_error&) {
                  ++caught;
                }
              }
            }),
            0u);
  EXPECT_EQ(caught, 3);
}

// The plug-in's own carrier of a structured exception unwinds to the guard,
// destroying what the frames between hold, and is reported by its code.
TEST(Guard, AStructuredFailureUnwindsAndReportsItsCode) {
  struct Held {
    bool* released;
    ~Held() { *released = true; }
  };
  bool released = false;
  EXPECT_EQ(guardedCall([&] {
              Held held{&released};
              throw StructuredFailure(0xC06D007E);
            }),
            0xC06D007Eu);
  EXPECT_TRUE(released);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, GuardCases,
    ::testing::Values(
        GuardCase{"Normal", [] {}, 0},
        GuardCase{"RaisedDelayLoadFailure", [] { RaiseException(0xC06D007E, 0, 0, nullptr); }, 0xC06D007E},
        GuardCase{"StandardException", [] { throw std::runtime_error("x"); }, kCppLanguageException},
        GuardCase{"ThrownInteger", [] { throw 42; }, kCppLanguageException},
        GuardCase{"AccessViolation", accessViolation, EXCEPTION_ACCESS_VIOLATION},
        GuardCase{"IntegerDivideByZero", integerDivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO},
        GuardCase{"IllegalInstruction", illegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Guard, InnerGuardContainsTheFaultAndTheOuterSeesNothing) {
  DWORD inner = 0xFFFFFFFF;
  bool outerContinued = false;
  DWORD outer = guardedCall([&] {
    inner = guardedCall(accessViolation);
    outerContinued = true;
  });
  EXPECT_EQ(inner, EXCEPTION_ACCESS_VIOLATION);
  EXPECT_TRUE(outerContinued);
  EXPECT_EQ(outer, 0u);
}

#ifdef _WIN32
// A fault that a handler inside the body handles is not the guard's: here
// the system's own (IsBadReadPtr reads through a frame-based handler). A
// guard that jumped out of a vectored handler took it and abandoned the body.
TEST(Guard, AFaultHandledInsideTheBodyIsNotTaken) {
  bool bad = false;
  EXPECT_EQ(guardedCall([&] { bad = IsBadReadPtr(reinterpret_cast<const void*>(std::uintptr_t{16}), 4) != 0; }), 0u);
  EXPECT_TRUE(bad);
}
#else
// An exception raised inside the body and caught there is not the guard's:
// the body goes on, and a later failure reports its own code.
TEST(Guard, ARaisedExceptionCaughtInsideTheBodyIsNotTaken) {
  bool handled = false;
  EXPECT_EQ(guardedCall([&] {
              try {
                RaiseException(0xC06D007E, 0, 0, nullptr);
              } catch (...) {
                handled = true;
              }
            }),
            0u);
  EXPECT_TRUE(handled);
}
#endif

// Deep enough to run into the stack's guard page on any thread (the bound is
// never reached; it keeps the recursion from looking endless to the compiler).
volatile int g_depthBound = -1;
int recurseForever(int depth) {
  if (depth == g_depthBound) return 0;
  volatile char frame[4096];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return recurseForever(depth + 1) + frame[0];
}

// A stack overflow is never taken: no handler can run on what is left of the
// stack, and the spent guard page would leave the next overflow unseen.
TEST(Guard, AStackOverflowIsNotCaught) {
  EXPECT_DEATH(guardedCall([] { std::printf("%d\n", recurseForever(0)); }), "");
}

TEST(Guard, GuardsOnOtherThreadsCatchTheirOwnFaults) {
  DWORD codes[2] = {1, 1};
  std::thread first([&] { codes[0] = guardedCall(accessViolation); });
  std::thread second([&] { codes[1] = guardedCall([] { throw std::logic_error("y"); }); });
  first.join();
  second.join();
  EXPECT_EQ(codes[0], EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(codes[1], kCppLanguageException);
}

#ifndef _WIN32
// POSIX: the guard's signal handlers stand in for the vectored handler.
TEST(Guard, RestoresThePreviousSignalHandlersWhenDone) {
  struct sigaction before {};
  sigaction(SIGSEGV, nullptr, &before);
  EXPECT_EQ(guardedCall(accessViolation), EXCEPTION_ACCESS_VIOLATION);
  struct sigaction after {};
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(reinterpret_cast<void*>(after.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
}
#endif

TEST(Guard, FaultOutsideAnyGuardStillEndsTheProcess) {
  // Another thread holds a guard open, so the guard's handler is installed
  // while this process faults without a guard of its own.
  EXPECT_DEATH(
      {
        std::thread holder([] { guardedCall([] { std::this_thread::sleep_for(std::chrono::seconds(2)); }); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        accessViolation();
        holder.join();
      },
      "");
}

}  // namespace
