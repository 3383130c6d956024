// Result buffers: a typed value, chained into lists.
#pragma once

#include "adesk.h"

using ads_real = double;
using ads_point = ads_real[3];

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
