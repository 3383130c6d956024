// System variables through result buffers.
//
// acedGetVar fills a result buffer with the variable's value and type; a
// string value (RTSTR) is allocated for the caller, who frees it with
// acutDelBuffer. The host keeps these variables true to its state:
//   VIEWCTR (RT3DPOINT), VIEWSIZE (RTREAL), SCREENSIZE (RTPOINT, pixels),
//   TILEMODE, CVPORT, CMDACTIVE, BACKGROUNDPLOT (RTSHORT), CMDNAMES (RTSTR),
//   EXTMIN, EXTMAX (RT3DPOINT), LIMMIN, LIMMAX (RTPOINT), CLAYER (RTSTR),
//   DWGNAME (RTSTR).
// Those of the drawing need a current document; without one they fail.
// Thread-safety: main thread only.
#pragma once

#include "arx/adesk.h"

using ads_real = double;
using ads_point = ads_real[3];

constexpr int RTNONE = 5000;
constexpr int RTREAL = 5001;
constexpr int RTPOINT = 5002;
constexpr int RTSHORT = 5003;
constexpr int RTANG = 5004;
constexpr int RTSTR = 5005;
constexpr int RT3DPOINT = 5009;
constexpr int RTLONG = 5010;

constexpr int RTNORM = 5100;
constexpr int RTERROR = -5001;
constexpr int RTCAN = -5002;
constexpr int RTREJ = -5003;

union ads_u_val {
  ads_real rreal;          // RTREAL, RTANG
  ads_real rpoint[3];      // RTPOINT (x, y), RT3DPOINT (x, y, z)
  short rint;              // RTSHORT
  ACHAR* rstring;          // RTSTR; allocated by the host
  Adesk::Int32 rlong;      // RTLONG
};

struct resbuf {
  resbuf* rbnext;     // next buffer of a list, or null
  short restype;      // RT* type of resval
  ads_u_val resval;   // the value
};

// RTNORM with `result` filled; RTERROR for an unknown or unavailable variable.
int acedGetVar(const ACHAR* name, resbuf* result);
// RTNORM when set; RTERROR for an unknown or read-only variable, a value of
// the wrong type, or one out of range.
int acedSetVar(const ACHAR* name, const resbuf* value);

// Frees a string the host allocated (an RTSTR value) and nulls the pointer.
void acutDelBuffer(ACHAR*& buffer);
// A new zeroed buffer of the given type, and release of a list of them
// (their RTSTR strings included).
resbuf* acutNewRb(int type);
int acutRelRb(resbuf* list);
