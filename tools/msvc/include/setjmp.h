// setjmp and longjmp of the compiler's runtime (x64).
#pragma once
#include <vcruntime.h>

extern "C" {
typedef struct __declspec(align(16)) _SETJMP_FLOAT128 {
  unsigned long long Part[2];
} SETJMP_FLOAT128;
#define _JBLEN 16
typedef SETJMP_FLOAT128 _JBTYPE;
typedef _JBTYPE jmp_buf[_JBLEN];

int __cdecl _setjmp(jmp_buf buffer);
#define setjmp _setjmp
__declspec(noreturn) void __cdecl longjmp(jmp_buf buffer, int value) noexcept(false);
}
