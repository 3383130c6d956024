#include "tiles/cpu_features.h"

#if defined(VELTRANE_X86) && defined(_MSC_VER)
#include <intrin.h>

namespace {

struct CpuFeatures {
  bool ssse3 = false;  // SSSE3 instructions
  bool avx2 = false;   // AVX2 instructions, with the AVX state saved by the system
};

CpuFeatures readCpuFeatures() {
  CpuFeatures features;
  int registers[4] = {};
  __cpuid(registers, 0);
  const int highest = registers[0];
  if (highest < 1) return features;
  __cpuid(registers, 1);
  features.ssse3 = (registers[2] & (1 << 9)) != 0;
  const bool osSavesAvx = (registers[2] & (1 << 27)) != 0 && (registers[2] & (1 << 28)) != 0 &&
                          (_xgetbv(0) & 0x6) == 0x6;  // XMM and YMM state
  if (osSavesAvx && highest >= 7) {
    __cpuidex(registers, 7, 0);
    features.avx2 = (registers[1] & (1 << 5)) != 0;
  }
  return features;
}

const CpuFeatures& cpuFeatures() {
  static const CpuFeatures features = readCpuFeatures();
  return features;
}

}  // namespace

bool cpuHasSsse3() { return cpuFeatures().ssse3; }
bool cpuHasAvx2() { return cpuFeatures().avx2; }

#elif defined(VELTRANE_X86)

bool cpuHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}
bool cpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

#endif
