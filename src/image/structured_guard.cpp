#include "image/structured_guard.h"

#include <csetjmp>

namespace {

// A jump that does not unwind: the frames it leaves are abandoned, as a fault
// abandons them. (On Windows the C runtime's longjmp unwinds through SEH.)
#if defined(_WIN32) && defined(__GNUC__)
using JumpBuffer = void* [5];
#define GUARD_SETJMP(buffer) __builtin_setjmp(buffer)
#define GUARD_LONGJMP(buffer) __builtin_longjmp(buffer, 1)
#else
using JumpBuffer = std::jmp_buf;
#define GUARD_SETJMP(buffer) setjmp(buffer)
#define GUARD_LONGJMP(buffer) std::longjmp(buffer, 1)
#endif

// One active guard of a thread; the innermost is the thread's t_frame.
struct GuardFrame {
  JumpBuffer resume;             // where a fault jumps back to
  volatile DWORD code = 0;       // the exception code
  GuardFrame* outer = nullptr;   // the enclosing guard of the same thread
  PVOID handler = nullptr;       // the vectored handler, registered by the outermost guard
};

thread_local GuardFrame* t_frame = nullptr;

// The codes of language exceptions in flight (this compiler's and the other
// one's): they unwind to C++ handlers, and the guard's own catch sees them.
constexpr DWORD kGccLanguageException = 0x20474343;

bool isLanguageException(DWORD code) {
  return code == kCppLanguageException || code == kGccLanguageException;
}

// Errors only: informational and warning codes (debug output, thread names)
// continue where they were raised.
bool isError(DWORD code) { return (code & 0xC0000000u) == 0xC0000000u; }

LONG CALLBACK onException(EXCEPTION_POINTERS* exception) {
  GuardFrame* frame = t_frame;
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (frame == nullptr || isLanguageException(code) || !isError(code)) return EXCEPTION_CONTINUE_SEARCH;
  frame->code = code;
  GUARD_LONGJMP(frame->resume);
}

// Kept apart from the setjmp frame so that nothing it changes lives in
// registers across the jump.
[[gnu::noinline]] void runBody(GuardFrame* frame, void (*body)(void*), void* context) noexcept {
  try {
    body(context);
  } catch (const StructuredFailure& failure) {
    frame->code = failure.code();
  } catch (...) {
    frame->code = kCppLanguageException;
  }
}

}  // namespace

namespace structured_guard_detail {

DWORD runGuarded(void (*body)(void*), void* context) noexcept {
  GuardFrame frame;
  frame.outer = t_frame;
  if (frame.outer == nullptr) frame.handler = AddVectoredExceptionHandler(1, onException);
  if (GUARD_SETJMP(frame.resume) == 0) {
    t_frame = &frame;
    runBody(&frame, body, context);
  }
  t_frame = frame.outer;
  if (frame.handler != nullptr) RemoveVectoredExceptionHandler(frame.handler);
  return frame.code;
}

}  // namespace structured_guard_detail
