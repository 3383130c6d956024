// The compiler-support header that the C runtime's and the standard
// library's headers take their base macros and types from.
#pragma once
#define _VCRUNTIME_H

#include <sal.h>
#include <vadefs.h>

#define _VCRT_COMPILER_PREPROCESSOR 1
#define _CRT_PACKING 8
#define _HAS_EXCEPTIONS 1
#define _HAS_NODISCARD 1
#define _NODISCARD [[nodiscard]]
#define _CRT_HAS_CXX17 1
// Each test asks for more than the previous standard's value. With _MSVC_LANG at 202002, this one
// and _HAS_CXX20 hold while _HAS_CXX23 does not.
#define _HAS_CXX17 (_MSVC_LANG > 201402L)
#define _HAS_CXX20 (_MSVC_LANG > 201703L)
#define _HAS_CXX23 (_MSVC_LANG > 202002L)

#define _CRT_STRINGIZE_(x) #x
// The extra step lets a macro argument expand before # takes its text: with N defined as 5,
// _CRT_STRINGIZE(N) gives "5", while _CRT_STRINGIZE_(N) gives "N". The WIDE and CONCATENATE pairs
// work the same way.
#define _CRT_STRINGIZE(x) _CRT_STRINGIZE_(x)
#define _CRT_WIDE_(s) L##s
#define _CRT_WIDE(s) _CRT_WIDE_(s)
#define _CRT_CONCATENATE_(a, b) a##b
#define _CRT_CONCATENATE(a, b) _CRT_CONCATENATE_(a, b)
#define _CRT_APPEND(a, b) _CRT_CONCATENATE(a, b)
#define _CRT_UNPARENTHESIZE_(...) __VA_ARGS__
// The argument brings its own parentheses, which become those of the inner call:
// _CRT_UNPARENTHESIZE((a, b)) turns into _CRT_UNPARENTHESIZE_ (a, b) and then a, b.
#define _CRT_UNPARENTHESIZE(...) _CRT_UNPARENTHESIZE_ __VA_ARGS__

#define _VCRTIMP __declspec(dllimport)
#define _VCRT_NOALIAS __declspec(noalias)
#define _VCRT_RESTRICT __declspec(restrict)
#define _VCRT_ALLOCATOR __declspec(allocator)
#define _VCRT_JIT_INTRINSIC
#define _CRT_JIT_INTRINSIC
#define _CRT_HYBRIDPATCHABLE
#define _VCRT_ALIGN(x) __declspec(align(x))
#define _CRT_ALIGN(x) __declspec(align(x))
#define __CRTDECL __cdecl
#define __CLRCALL_PURE_OR_CDECL __cdecl
#define __CLRCALL_OR_CDECL __cdecl
#define __CLR_OR_THIS_CALL
#define __CLRCALL_PURE_OR_STDCALL __stdcall
#define _CRT_DEPRECATE_TEXT(text) __declspec(deprecated(text))
#define _CRT_INSECURE_DEPRECATE(replacement)                                                          \
  _CRT_DEPRECATE_TEXT("This function or variable may be unsafe. Consider using " #replacement         \
                      " instead. To disable deprecation, use _CRT_SECURE_NO_WARNINGS.")
#define _CRT_INSECURE_DEPRECATE_MEMORY(replacement)
#define _CRT_NONSTDC_DEPRECATE(replacement)                                                           \
  _CRT_DEPRECATE_TEXT("The POSIX name for this item is deprecated. Use the ISO C and C++ conformant " \
                      "name: " #replacement ".")
#define _CRT_OBSOLETE(replacement)
#define _CRT_NODISCARD [[nodiscard]]
#define _VCRT_DECLARE_ALTERNATE_NAME(name, alternate_name)
// Opens two scopes at once, 8-byte packing and C linkage. _CRT_END_C_HEADER must follow in the
// same header, or both would carry on into whatever is included next.
#define _CRT_BEGIN_C_HEADER \
  __pragma(pack(push, _CRT_PACKING)) extern "C" {
#define _CRT_END_C_HEADER \
  }                       \
  __pragma(pack(pop))
#define _VCRUNTIME_DISABLED_WARNINGS
#define _CRT_SECURE_CPP_NOTHROW throw()
#define _CRT_FUNCTIONS_REQUIRED 1
#define _CRT_INTERNAL_NONSTDC_NAMES 1
#define _STATIC_ASSERT(expr) static_assert((expr), #expr)
#define _CRT_GUARDOVERFLOW
#define _CRT_WARNING(description) message(description)

#ifndef _CRT_SECURE_NO_WARNINGS
#define _CRT_INSECURE_DEPRECATE_GLOBALS(replacement) _CRT_INSECURE_DEPRECATE(replacement)
#else
#define _CRT_INSECURE_DEPRECATE_GLOBALS(replacement)
#endif

extern "C++" {
// Needs no definition, since it is named only inside sizeof. It returns a pointer to an array of N
// chars, so for int a[6] the dereferenced result has size 6. A plain pointer does not match T
// (&)[N] and fails to compile instead of giving a wrong count.
template <typename T, unsigned long long N>
char (*__countof_helper(T (&array)[N]))[N];
}
#define __crt_countof(array) (sizeof(*__countof_helper(array)) + 0)
#define _countof(array) __crt_countof(array)

// Spelled with long long because long has only 32 bits on 64-bit Windows, too few for a pointer or
// an object's size.
typedef unsigned long long size_t;
typedef long long ptrdiff_t;
typedef long long intptr_t;
typedef unsigned long long uintptr_t;
typedef bool __vcrt_bool;

#ifndef _UINTPTR_T_DEFINED
#define _UINTPTR_T_DEFINED
#endif
#ifndef _INTPTR_T_DEFINED
#define _INTPTR_T_DEFINED
#endif
#ifndef _SIZE_T_DEFINED
#define _SIZE_T_DEFINED
#endif
#ifndef _PTRDIFF_T_DEFINED
#define _PTRDIFF_T_DEFINED
#endif

extern "C" {
// Functions built with stack checks keep a value derived from this cookie in their frame and
// verify it before returning. It must therefore not change while such a function is running.
extern uintptr_t __security_cookie;
void __cdecl __security_init_cookie(void);
void __cdecl __security_check_cookie(uintptr_t cookie);
__declspec(noreturn) void __cdecl __report_gsfailure(uintptr_t cookie);
}

#define _MSVC_CONSTEXPR
#define _CRT_SATELLITE_1
#define _CRT_SATELLITE_2
#define _CRT_SATELLITE_CODECVT_IDS
#define _CRT_SATELLITE_CODECVT_IDS_NOIMPORT
