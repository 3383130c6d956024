/*
 * Turns a raise into a C++ throw that keeps only the first argument.
 */
#include "os/structured_exception.h"

void RaiseException(DWORD code, DWORD flags, DWORD numberOfArguments, const ULONG_PTR* arguments) {
  ULONG_PTR information = numberOfArguments > 0 && arguments != nullptr ? arguments[0] : 0;
  throw os::StructuredException(code, flags, information);
}
