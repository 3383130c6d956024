// The structured-exception guard: the platform's __try / __except around a call.
//
//   DWORD code = os::guardedCall([&] { ... });
//   if (code != 0) { ... the body raised `code` and was abandoned ... }
//
// The guard reports, as the exception code:
// - an os::StructuredException (RaiseException) by its own code;
// - any other C++ exception as EXCEPTION_CPP_LANGUAGE (0xE06D7363);
// - a processor fault on the guarded thread, caught by signal:
//   SIGSEGV and SIGBUS as EXCEPTION_ACCESS_VIOLATION (0xC0000005), SIGFPE as
//   EXCEPTION_INT_DIVIDE_BY_ZERO (0xC0000094; other arithmetic faults by their
//   own codes) and SIGILL as EXCEPTION_ILLEGAL_INSTRUCTION (0xC000001D).
// It returns 0 when the body returned normally.
//
// A fault leaves the body by a non-local jump, so objects of the frames between
// the fault and the guard are not destroyed (what they held stays held). The
// guard's signal handlers are installed only while some guard runs, and the
// previous handlers get every fault that happens outside a guarded call, so
// other threads and other tools (sanitizers, debuggers) keep their handling.
// A stack overflow is not caught. Guards may nest; each is per thread.
#pragma once

#include "os/structured_exception.h"
#include "os/win32_types.h"

#include <memory>
#include <type_traits>

constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;

namespace os {

namespace detail {
// Runs body(context) under the guard; the exception code, or 0.
DWORD runGuarded(void (*body)(void*), void* context) noexcept;
}  // namespace detail

template <class Body>
DWORD guardedCall(Body&& body) noexcept {
  using Callable = std::remove_reference_t<Body>;
  if constexpr (std::is_function_v<Callable> || std::is_pointer_v<Callable>) {
    auto call = [&body] { body(); };
    return guardedCall(call);
  } else {
    void* context = const_cast<void*>(static_cast<const void*>(std::addressof(body)));
    return detail::runGuarded([](void* callable) { (*static_cast<Callable*>(callable))(); }, context);
  }
}

}  // namespace os
