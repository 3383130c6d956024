// Helpers of the decoder library.
#pragma once

#include "lti_types.h"

namespace LizardTech {

class LTIUtils {
 public:
  // Bytes per sample of a data type; 0 for an unknown type.
  static lt_uint32 getNumBytes(LTIDataType type);
};

}  // namespace LizardTech
