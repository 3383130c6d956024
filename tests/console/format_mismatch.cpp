// Must not compile: each FORMAT_CASE pairs a format with an argument it does not take.
#include "acutads.h"

#include <cstdint>

void mismatch() {
#if FORMAT_CASE == 1
  acutPrintf(L"%s", "narrow text where wide is wanted");
#elif FORMAT_CASE == 2
  acutPrintf(L"%hs", L"wide text where narrow is wanted");
#elif FORMAT_CASE == 3
  acutPrintf(L"%u", std::uint64_t{126});  // 64-bit where 32-bit is wanted
#elif FORMAT_CASE == 4
  acutPrintf(L"%d %d", 1);
#elif FORMAT_CASE == 5
  acutPrintf(L"%d", 1, 2);
#elif FORMAT_CASE == 6
  acutPrintf(L"%f", 1);
#elif FORMAT_CASE == 7
  acutPrintf(L"%n", static_cast<int*>(nullptr));
#elif FORMAT_CASE == 0
  acutPrintf(L"%s %hs %lu %u %.6f %x %p", L"w", "n", static_cast<unsigned long>(1), 2u, 0.5, 3u,
             static_cast<void*>(nullptr));  // the control: this one compiles
#endif
}
