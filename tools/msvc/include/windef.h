// Wine's windef.h for a C++ compile in Microsoft mode: it defines `inline`
// as `__inline` for C under Microsoft's compiler, which C++ forbids.
#pragma once
#include_next <windef.h>
#undef inline
