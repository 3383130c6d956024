// Termination and the translation of structured exceptions.
#pragma once
#include <vcruntime.h>

extern "C" {
typedef void(__cdecl* terminate_handler)();
typedef void(__cdecl* terminate_function)();
// Left incomplete here: the translator type below only passes a pointer to it, so this header
// needs no Windows header.
struct _EXCEPTION_POINTERS;
typedef void(__cdecl* _se_translator_function)(unsigned int, struct _EXCEPTION_POINTERS*);
__declspec(noreturn) void __cdecl abort();
__declspec(noreturn) void __cdecl terminate() throw();
// Returns the handler it replaces, so a caller can put that one back afterwards.
terminate_handler __cdecl set_terminate(terminate_handler handler) throw();
terminate_handler __cdecl _get_terminate();
_se_translator_function __cdecl _set_se_translator(_se_translator_function translator);
int __cdecl __uncaught_exceptions();
bool __cdecl __uncaught_exception();
}
