// Structured exceptions: the platform's exception codes, raised as a C++
// exception of their own type so that only a catch-all handler or the
// structured-exception guard sees them, as on the real platform.
#pragma once

#include "os/win32_types.h"

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
// A C++ exception seen as a structured exception.
constexpr DWORD EXCEPTION_CPP_LANGUAGE = 0xE06D7363;

constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1;
constexpr DWORD ERROR_SEVERITY_ERROR = 0xC0000000;
constexpr DWORD FACILITY_VISUALCPP = 0x6D;
// The delay-load failure codes: VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND) = 0xC06D007E.
constexpr DWORD VcppException(DWORD severity, DWORD error) {
  return severity | (FACILITY_VISUALCPP << 16) | error;
}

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

[[noreturn]] void RaiseException(DWORD code, DWORD flags, DWORD numberOfArguments,
                                 const ULONG_PTR* arguments);
