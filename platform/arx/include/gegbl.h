// AcGeContext: the geometry library's global settings.
#pragma once

#include "getol.h"

struct AcGeContext {
  // The default tolerance of every comparison that takes none.
  static inline AcGeTol gTol{};
};
