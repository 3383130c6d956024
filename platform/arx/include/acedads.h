// System variables through result buffers.
//
// acedGetVar fills a result buffer with the variable's value and type; a
// string value (RTSTR) is allocated for the caller, who frees it with
// acutDelString. The host keeps these variables true to its state:
//   VIEWCTR (RT3DPOINT), VIEWSIZE (RTREAL), SCREENSIZE (RTPOINT, pixels),
//   TILEMODE, CVPORT, CMDACTIVE, BACKGROUNDPLOT (RTSHORT), CMDNAMES (RTSTR),
//   EXTMIN, EXTMAX (RT3DPOINT), LIMMIN, LIMMAX (RTPOINT), CLAYER (RTSTR),
//   DWGNAME (RTSTR).
// Those of the drawing need a current document; without one they fail.
// Thread-safety: main thread only.
#pragma once

#include "adscodes.h"
#include "adsdef.h"

// RTNORM with `result` filled; RTERROR for an unknown or unavailable variable.
int acedGetVar(const ACHAR* name, resbuf* result);
// RTNORM when set; RTERROR for an unknown or read-only variable, a value of
// the wrong type, or one out of range.
int acedSetVar(const ACHAR* name, const resbuf* value);
