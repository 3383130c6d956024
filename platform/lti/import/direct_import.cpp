// The library's exported functions, bound when the program starts.
#include "exports.h"

#define CALL(function) function

namespace LizardTech {

#include "exported_functions.inc"

}  // namespace LizardTech
