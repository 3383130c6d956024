// The decoder library's basic types: integers, status and sample types.
//
// Status 0 is success.
#pragma once

#include <cstdint>

namespace LizardTech {

using lt_uint8 = std::uint8_t;
using lt_uint16 = std::uint16_t;
using lt_uint32 = std::uint32_t;
using lt_int32 = std::int32_t;
using LT_STATUS = unsigned int;

constexpr LT_STATUS LT_STS_Success = 0;

}  // namespace LizardTech

// The sample types: a C enum at global scope, outside the namespace.
extern "C" {
typedef enum LTIDataType {
  LTI_DATATYPE_INVALID = 0,
  LTI_DATATYPE_UINT8 = 1,
  LTI_DATATYPE_SINT8 = 2,
  LTI_DATATYPE_UINT16 = 3,
  LTI_DATATYPE_SINT16 = 4,
  LTI_DATATYPE_UINT32 = 5,
  LTI_DATATYPE_SINT32 = 6,
  LTI_DATATYPE_FLOAT32 = 7,
  LTI_DATATYPE_FLOAT64 = 8,
} LTIDataType;
}
