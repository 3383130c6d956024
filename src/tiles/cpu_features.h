// The processor's vector extensions, asked once at run time, and how a
// function is marked for them: GCC and Clang compile such a function for the
// named extensions (its callers check first); Microsoft's compiler emits any
// extension's instructions anywhere, so there the mark is empty.
#pragma once

#if defined(_MSC_VER) && defined(_M_X64)
#define VELTRANE_X86 1
#define VELTRANE_TARGET(features)
#elif defined(__x86_64__) || defined(__i386__)
#define VELTRANE_X86 1
#define VELTRANE_TARGET(features) __attribute__((target(features)))
#endif

#ifdef VELTRANE_X86
// True when the processor has SSSE3.
bool cpuHasSsse3();
// True when the processor has AVX2 and the system saves the AVX registers.
bool cpuHasAvx2();
// True when the processor has FMA (fused multiply and add of floats) and the
// system saves the AVX registers.
bool cpuHasFma();
// True when the processor has AVX-512 F and the system saves the AVX-512 registers.
bool cpuHasAvx512();
// True when the processor has AVX-512 F, BW and VBMI (byte permutes across a
// whole register) and the system saves the AVX-512 registers.
bool cpuHasAvx512Vbmi();
#endif
