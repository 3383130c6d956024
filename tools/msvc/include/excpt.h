// Structured exception handling: the filter's answers and its intrinsics.
#pragma once
#include <vcruntime.h>

extern "C" {
typedef enum _EXCEPTION_DISPOSITION {
  ExceptionContinueExecution,
  ExceptionContinueSearch,
  ExceptionNestedException,
  ExceptionCollidedUnwind
} EXCEPTION_DISPOSITION;

unsigned long __cdecl _exception_code(void);
void* __cdecl _exception_info(void);
int __cdecl _abnormal_termination(void);
}

#define GetExceptionCode _exception_code
#define exception_code _exception_code
// The intrinsic returns an untyped pointer, so the macro adds the cast; it has a meaning only
// inside a filter expression.
#define GetExceptionInformation() ((struct _EXCEPTION_POINTERS*)_exception_info())
#define exception_info() ((struct _EXCEPTION_POINTERS*)_exception_info())
#define AbnormalTermination _abnormal_termination

// The sign of a filter's value decides: positive runs the handler, zero passes the search outward,
// negative resumes execution where the exception arose.
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)
