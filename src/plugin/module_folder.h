// The plug-in's own folder, and the binding of the decoder library from it.
#pragma once

// windows.h first: the platform's delayimp.h builds on its types.
#include <windows.h>

#include <delayimp.h>

// Full path of the folder that holds the plug-in's file, without a trailing
// separator; empty when it could not be determined. Written once at process
// attach, before any thread that reads it exists.
extern wchar_t moduleFolder[MAX_PATH];

// The delay-load failure hook: when the decoder library cannot be loaded by
// the ordinary search, retry it from moduleFolder. Runs on whichever thread
// first calls into the decoder.
FARPROC WINAPI delayLoadFailureHook(unsigned notification, DelayLoadInfo* info);
