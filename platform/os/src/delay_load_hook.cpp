// The helper's own failure hook: none. In a source of its own, so that the
// helper's reads never see this constant (C++ would fold it), and weak, so
// that a module's own definition wins.
#include "os/delay_load.h"

extern "C" __attribute__((weak)) const PfnDliHook __pfnDliFailureHook2 = nullptr;
