#include "tiles/cpu_features.h"

#if defined(VELTRANE_X86) && defined(_MSC_VER)
#include <intrin.h>

namespace {

struct CpuFeatures {
  bool ssse3 = false;  // SSSE3 instructions
  bool avx2 = false;   // AVX2 instructions, with the AVX state saved by the system
  bool fma = false;    // FMA instructions, with the AVX state saved by the system
  bool avx512 = false;      // AVX-512 F, with the AVX-512 state saved by the system
  bool avx512Vbmi = false;  // AVX-512 F, BW and VBMI, with the AVX-512 state saved by the system
};

CpuFeatures readCpuFeatures() {
  CpuFeatures features;
  int registers[4] = {};
  __cpuid(registers, 0);
  const int highest = registers[0];
  if (highest < 1) return features;
  __cpuid(registers, 1);
  features.ssse3 = (registers[2] & (1 << 9)) != 0;
  const bool osSavesState = (registers[2] & (1 << 27)) != 0 && (registers[2] & (1 << 28)) != 0;  // OSXSAVE, AVX
  const unsigned long long saved = osSavesState ? _xgetbv(0) : 0;
  const bool osSavesAvx = (saved & 0x6) == 0x6;       // XMM and YMM state
  const bool osSavesAvx512 = (saved & 0xe6) == 0xe6;  // and the mask registers and all of ZMM
  features.fma = osSavesAvx && (registers[2] & (1 << 12)) != 0;
  if (osSavesAvx && highest >= 7) {
    __cpuidex(registers, 7, 0);
    features.avx2 = (registers[1] & (1 << 5)) != 0;
    features.avx512 = osSavesAvx512 && (registers[1] & (1 << 16)) != 0;
    features.avx512Vbmi = osSavesAvx512 && (registers[1] & (1 << 16)) != 0 &&  // AVX-512 F
                          (registers[1] & (1 << 30)) != 0 &&                   // BW
                          (registers[2] & (1 << 1)) != 0;                      // VBMI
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
bool cpuHasFma() { return cpuFeatures().fma; }
bool cpuHasAvx512() { return cpuFeatures().avx512; }
bool cpuHasAvx512Vbmi() { return cpuFeatures().avx512Vbmi; }

#elif defined(VELTRANE_X86)

bool cpuHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}
bool cpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
bool cpuHasFma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") != 0;
}
// GCC's answers include whether the system saves the AVX-512 registers.
bool cpuHasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0;
}
bool cpuHasAvx512Vbmi() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
         __builtin_cpu_supports("avx512vbmi") != 0;
}

#endif
