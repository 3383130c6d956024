// Wine's winnt.h beside clang's builtins: its inline
// _InterlockedCompareExchange128 is renamed out of the way of clang's builtin
// of that name, which the name keeps meaning afterwards.
#pragma once
#define _InterlockedCompareExchange128 wine_InterlockedCompareExchange128
#include_next <winnt.h>
#undef _InterlockedCompareExchange128
