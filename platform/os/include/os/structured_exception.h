// Structured exceptions: the platform's exception codes, raised as a C++
// exception of their own type so that only a catch-all handler or the
// structured-exception guard sees them, as on the real platform.
#pragma once

#include "os/win32_types.h"

constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;

constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1;
constexpr DWORD ERROR_SEVERITY_ERROR = 0xC0000000;

namespace os {

// What RaiseException throws. Deliberately not a std::exception.
class StructuredException {
 public:
  StructuredException(DWORD code, DWORD flags, ULONG_PTR information) noexcept
      : m_code(code), m_flags(flags), m_information(information) {}
  DWORD code() const noexcept { return m_code; }
  DWORD flags() const noexcept { return m_flags; }
  // The first exception argument (the delay-load record for delay-load failures).
  ULONG_PTR information() const noexcept { return m_information; }

 private:
  DWORD m_code;
  DWORD m_flags;
  ULONG_PTR m_information;
};

}  // namespace os

constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

// What a vectored handler is told of an exception.
struct EXCEPTION_RECORD {
  DWORD ExceptionCode;                                    // the exception code
  DWORD ExceptionFlags;                                   // EXCEPTION_NONCONTINUABLE or 0
  EXCEPTION_RECORD* ExceptionRecord;                      // a chained record; null here
  PVOID ExceptionAddress;                                 // where it happened (the faulting address for a fault)
  DWORD NumberParameters;                                 // entries of ExceptionInformation in use
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];  // the raiser's arguments
};
using PEXCEPTION_RECORD = EXCEPTION_RECORD*;
// The processor state at the exception: here the signal's ucontext_t, or null
// for a raised exception.
struct CONTEXT;
using PCONTEXT = CONTEXT*;
struct EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;  // the exception
  PCONTEXT ContextRecord;             // the processor state
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;
using PVECTORED_EXCEPTION_HANDLER = LONG(NTAPI*)(EXCEPTION_POINTERS* exceptionInfo);

// Vectored exception handlers: called, first-registered-first unless `first`
// is non-zero, for every processor fault of any thread (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL here) and every RaiseException, before any other handling.
// A handler may leave by a non-local jump (the fault's signal is not blocked
// while handlers run). When every handler continues the search, a fault goes
// to the handling that was in place before the first registration, and a
// raised exception is thrown as an os::StructuredException. The signal
// handlers are installed only while some handler is registered.
PVOID AddVectoredExceptionHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler);
ULONG RemoveVectoredExceptionHandler(PVOID handle);

// Offers the exception to the vectored handlers, then throws it as an
// os::StructuredException.
[[noreturn]] void RaiseException(DWORD code, DWORD flags, DWORD numberOfArguments,
                                 const ULONG_PTR* arguments);
