// The structured-exception guard: the plug-in's __try / __except around a call.
//
//   DWORD code = guardedCall([&] { ... });
//   if (code != 0) { ... the body raised `code` and was abandoned ... }
//
// The guard reports, as the exception code:
// - a processor fault on the guarded thread (access violation 0xC0000005,
//   integer division by zero 0xC0000094, illegal instruction ...) and an
//   exception raised by RaiseException (a failure to bind a delay-loaded
//   library among them) by its own code;
// - a StructuredFailure thrown by the plug-in by the code it carries;
// - any other C++ exception as kCppLanguageException.
// It returns 0 when the body returned normally.
//
// Every handler inside the body is asked before the guard: on Windows the
// guard is a frame-based handler (__try / __except under Microsoft's
// compiler, the same handler set up by hand under MinGW), so a fault that the
// host, the decoder or an inner guard handles inside the body never reaches
// it.
// Language exceptions, informational codes and a stack overflow are never
// taken (an overflow ends the process as it would without the guard). On
// POSIX, faults arrive as signals and leave the body by a jump that unwinds
// nothing; raised exceptions unwind as C++ exceptions. Either way, a guarded
// body does not hold a host object open across a call that may fault.
// Guards may nest; each is per thread.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

// A C++ exception seen as a structured exception.
constexpr DWORD kCppLanguageException = 0xE06D7363;

// A structured exception carried as a C++ exception, so that it unwinds the
// plug-in's frames on its way to the guard that reports it.
class StructuredFailure {
 public:
  explicit StructuredFailure(DWORD code) noexcept : m_code(code) {}
  DWORD code() const noexcept { return m_code; }

 private:
  DWORD m_code;  // the exception code
};

namespace structured_guard_detail {
// Runs body(context) under the guard; the exception code, or 0.
DWORD runGuarded(void (*body)(void*), void* context) noexcept;
}  // namespace structured_guard_detail

template <class Body>
DWORD guardedCall(Body&& body) noexcept {
  using Callable = std::remove_reference_t<Body>;
  if constexpr (std::is_function_v<Callable> || std::is_pointer_v<Callable>) {
    auto call = [&body] { body(); };
    return guardedCall(call);
  } else {
    void* context = const_cast<void*>(static_cast<const void*>(std::addressof(body)));
    return structured_guard_detail::runGuarded([](void* callable) { (*static_cast<Callable*>(callable))(); },
                                               context);
  }
}
