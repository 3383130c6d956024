#pragma once

// A fault contained by the structured-exception guard leaves the guarded
// frames without running their destructors: what they held is given up on
// purpose. A test that provokes such a fault holds one of these around it so
// that a build with the leak checker does not report those allocations; other
// builds have nothing to tell.

#if defined(__SANITIZE_ADDRESS__)
#define VELTRANE_TEST_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANE_TEST_LEAK_CHECKER 1
#endif
#endif
#ifdef VELTRANE_TEST_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace test_support {

// Allocations this thread makes while one is alive are not reported as leaks.
class AbandonedByAFault {
 public:
  AbandonedByAFault() {
#ifdef VELTRANE_TEST_LEAK_CHECKER
    __lsan_disable();
#endif
  }
  ~AbandonedByAFault() {
#ifdef VELTRANE_TEST_LEAK_CHECKER
    __lsan_enable();
#endif
  }
  AbandonedByAFault(const AbandonedByAFault&) = delete;
  AbandonedByAFault& operator=(const AbandonedByAFault&) = delete;
};

}  // namespace test_support
