// MinGW-w64's delayimp.h with the hooks declared const, as the Microsoft
// toolset's delayimp.h declares them (since its 2015 Update 3 release): a
// module that defines its hook without const, or assigns it, fails here as it
// would there. The runtime's helper only reads them.
#pragma once
#define __pfnDliNotifyHook2 __pfnDliNotifyHook2_writable_in_mingw
#define __pfnDliFailureHook2 __pfnDliFailureHook2_writable_in_mingw
#include_next <delayimp.h>
#undef __pfnDliNotifyHook2
#undef __pfnDliFailureHook2
ExternC const PfnDliHook __pfnDliNotifyHook2;
ExternC const PfnDliHook __pfnDliFailureHook2;
