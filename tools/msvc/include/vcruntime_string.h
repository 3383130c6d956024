// The memory and string functions the compiler provides.
#pragma once
#include <vcruntime.h>

extern "C" {
void* __cdecl memchr(const void* buffer, int value, size_t count);
// Bytes compare as unsigned values, so 0x80 ranks above 0x7F; only the result's sign matters.
int __cdecl memcmp(const void* a, const void* b, size_t count);
// The two ranges must not overlap; memmove is the one that allows it.
void* __cdecl memcpy(void* dst, const void* src, size_t count);
void* __cdecl memmove(void* dst, const void* src, size_t count);
// Only the low byte of value is stored.
void* __cdecl memset(void* dst, int value, size_t count);
char* __cdecl strchr(const char* text, int c);
char* __cdecl strrchr(const char* text, int c);
char* __cdecl strstr(const char* text, const char* part);
wchar_t* __cdecl wcschr(const wchar_t* text, wchar_t c);
wchar_t* __cdecl wcsrchr(const wchar_t* text, wchar_t c);
wchar_t* __cdecl wcsstr(const wchar_t* text, const wchar_t* part);
}
