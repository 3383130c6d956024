#include "image/structured_guard.h"

#if defined(_MSC_VER)
#include <excpt.h>
#elif !defined(_WIN32)
#include <csetjmp>
#include <setjmp.h>
#endif

namespace {

// The codes of language exceptions in flight (Microsoft's C++ and GCC's):
// they unwind to C++ handlers, and the body's own catch sees them.
constexpr DWORD kGccLanguageException = 0x20474343;
// The stack's guard page was hit: no handler can run safely on what is left
// of the stack, and the guard page stays spent, so it is never taken.
constexpr DWORD kStackOverflow = 0xC00000FD;

// Errors only: informational and warning codes (debug output, thread names)
// continue where they were raised.
bool isError(DWORD code) { return (code & 0xC0000000u) == 0xC0000000u; }

// Whether a guard takes an exception of this code.
bool guardTakes(DWORD code) {
  return isError(code) && code != kCppLanguageException && code != kGccLanguageException && code != kStackOverflow;
}

// The body, with C++ exceptions turned into codes. A structured exception
// (a fault) passes through the catch clauses: they catch C++ exceptions only.
void runBody(volatile DWORD* code, void (*body)(void*), void* context) noexcept {
  try {
    body(context);
  } catch (const StructuredFailure& failure) {
    *code = failure.code();
  } catch (...) {
    *code = kCppLanguageException;
  }
}

#if defined(_MSC_VER)

// Microsoft's compiler: __try / __except. Every frame-based handler inside the
// body is asked first; the filter takes what is left of the errors.
int takenByGuard(DWORD code, volatile DWORD* reported) {
  if (!guardTakes(code)) return EXCEPTION_CONTINUE_SEARCH;
  *reported = code;
  return EXCEPTION_EXECUTE_HANDLER;
}

DWORD runUnderGuard(void (*body)(void*), void* context) {
  volatile DWORD code = 0;
  __try {
    runBody(&code, body, context);
  } __except (takenByGuard(GetExceptionCode(), &code)) {
  }
  return code;
}

#elif defined(_WIN32) && defined(__x86_64__)

// MinGW-w64 (64-bit): GCC has no __try, so the guard's frame gets the same
// frame-based handler by hand: the C runtime's __C_specific_handler with one
// scope (the call of the body) whose filter is guardFilter and whose target
// is the instruction after the call. Handlers of the frames inside the body
// (the host's, the decoder's, an inner guard's) are asked first, as with
// __try; the unwind to the target runs the cleanups of the frames between.
thread_local volatile DWORD* t_report = nullptr;  // the innermost guard's code of this thread

// Named only by the scope table below, hence kept by hand.
extern "C" [[gnu::used]] LONG veltraneGuardFilter(EXCEPTION_POINTERS* exception, void* /*establisherFrame*/) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (t_report == nullptr || !guardTakes(code)) return EXCEPTION_CONTINUE_SEARCH;
  *t_report = code;
  return 1;  // EXCEPTION_EXECUTE_HANDLER
}

// The body's C++ handling in a frame of its own: the guard's frame must have
// no handler of GCC's beside the one set up below.
[[gnu::noipa]] void runBodyApart(volatile DWORD* code, void (*body)(void*), void* context) noexcept {
  runBody(code, body, context);
}

// Neither inlined nor cloned: the scope's labels are this function's own, and
// nothing it keeps lives in a volatile register across the call.
[[gnu::noipa]] DWORD runUnderGuard(void (*body)(void*), void* context) {
  volatile DWORD code = 0;
  volatile DWORD* const outer = t_report;
  t_report = &code;
  __asm__ __volatile__(
      "1:\n\t.seh_handler __C_specific_handler, @except\n\t.seh_handlerdata\n\t.long 1\n"
      "\t.rva 1b, 2f, veltraneGuardFilter, 2f\n\t.text\n" ::: "memory");
  runBodyApart(&code, body, context);
  __asm__ __volatile__("nop\n2:\n\tnop\n" ::: "memory");
  t_report = outer;
  return code;
}

#else

// POSIX: faults arrive as signals through the vectored handlers (there are
// no frame-based handlers to ask first), and the guard leaves the fault by a
// jump that restores the signal mask it began with and unwinds nothing: code
// run under the guard holds nothing that needs destroying where it can fault.
// A raised exception is thrown as a C++ exception: the body's own catch
// clauses see it first, and the guard reports its code when it arrives.
struct GuardFrame {
  sigjmp_buf resume;             // where a fault jumps back to
  volatile DWORD code = 0;       // the exception code
  volatile DWORD raised = 0;     // the code of the last exception raised under this guard
  GuardFrame* outer = nullptr;   // the enclosing guard of the same thread
  PVOID handler = nullptr;       // the vectored handler, registered by the outermost guard
};

thread_local GuardFrame* t_frame = nullptr;

LONG CALLBACK onException(EXCEPTION_POINTERS* exception) {
  GuardFrame* frame = t_frame;
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (frame == nullptr || !guardTakes(code)) return EXCEPTION_CONTINUE_SEARCH;
  if (exception->ContextRecord == nullptr) {  // raised: it is thrown next
    frame->raised = code;
    return EXCEPTION_CONTINUE_SEARCH;
  }
  frame->code = code;
  siglongjmp(frame->resume, 1);
}

// Kept apart from the setjmp frame so that nothing it changes lives in
// registers across the jump.
[[gnu::noinline]] void runGuardedBody(GuardFrame* frame, void (*body)(void*), void* context) noexcept {
  runBody(&frame->code, body, context);
  if (frame->code == kCppLanguageException && frame->raised != 0) frame->code = frame->raised;
}

DWORD runUnderGuard(void (*body)(void*), void* context) {
  GuardFrame frame;
  frame.outer = t_frame;
  if (frame.outer == nullptr) frame.handler = AddVectoredExceptionHandler(1, onException);
  if (sigsetjmp(frame.resume, 1) == 0) {
    t_frame = &frame;
    runGuardedBody(&frame, body, context);
  }
  t_frame = frame.outer;
  if (frame.handler != nullptr) RemoveVectoredExceptionHandler(frame.handler);
  return frame.code;
}

#endif

}  // namespace

namespace structured_guard_detail {

DWORD runGuarded(void (*body)(void*), void* context) noexcept { return runUnderGuard(body, context); }

}  // namespace structured_guard_detail
