// Sample types of the format and a dispatch from the type code to a template
// instantiation, so that per-pixel loops are compiled for each type.
#pragma once

#include "lti/lti_dsdk.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace sidformat {

// Bytes per sample of a type code; 0 for an unknown code.
std::uint32_t bytesPerSample(int dataType);

// Lower-case name of a type code ("uint8", ..., "float64"), or "unknown".
const char* sampleTypeName(int dataType);

// Calls fn(T{}) with the C++ type of the code's samples; returns false for an unknown code.
template <class Fn>
bool visitSampleType(int dataType, Fn&& fn) {
  using namespace LizardTech;
  switch (dataType) {
    case LTI_DATATYPE_UINT8: fn(std::uint8_t{}); return true;
    case LTI_DATATYPE_SINT8: fn(std::int8_t{}); return true;
    case LTI_DATATYPE_UINT16: fn(std::uint16_t{}); return true;
    case LTI_DATATYPE_SINT16: fn(std::int16_t{}); return true;
    case LTI_DATATYPE_UINT32: fn(std::uint32_t{}); return true;
    case LTI_DATATYPE_SINT32: fn(std::int32_t{}); return true;
    case LTI_DATATYPE_FLOAT32: fn(float{}); return true;
    case LTI_DATATYPE_FLOAT64: fn(double{}); return true;
    default: return false;
  }
}

// Converts a computed value to a sample: integers round half up and saturate.
template <class T>
T toSample(double value) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(value);
  } else {
    const double rounded = __builtin_floor(value + 0.5);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (!(rounded >= lo)) return std::numeric_limits<T>::min();  // also NaN
    if (rounded >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
  }
}

}  // namespace sidformat
