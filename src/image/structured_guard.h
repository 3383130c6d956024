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
// Faults and raised exceptions reach the guard through a vectored exception
// handler, first in line: they leave the body by a non-local jump, so objects
// of the frames between the fault and the guard are not destroyed (what they
// held stays held). Code run under the guard holds nothing that needs
// destroying where it can fault. C++ exceptions unwind as usual. A stack
// overflow is not caught. Guards may nest; each is per thread.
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
